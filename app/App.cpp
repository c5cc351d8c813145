#include "App.h"

#include <unistd.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "Demo.h"
#include "KeyScriptFile.h"
#include "LogSink.h"
#include "NewItems.h"
#include "Options.h"
#include "Output.h"
#include "Paths.h"
#include "ProjectView.h"
#include "ide/Ide.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/KeyScript.h"
#include "vcl/Terminal.h"
#include "win/Windows.h"

#ifndef RANVIK_VERSION
#define RANVIK_VERSION "unknown"
#endif

namespace app {
namespace fs = std::filesystem;
namespace {

// Makes the project on that row of the project manager the active one, as its Activate does.
void ActivateProjectAt(ide::Ide& ide, int row) {
  const std::vector<ProjectManagerEntry> entries = ProjectManagerEntries();
  if (row < 0 || row >= static_cast<int>(entries.size()) || entries[row].fileName.empty()) return;
  try {
    if (ide::Project* project = ide.FindProject(entries[row].fileName))
      ide.SetActiveProject(project);
  } catch (const std::exception& e) {
    ide.ReportException(e);
  }
}

// Messages of the IDE and the platform are code-page text; ours are UTF-8.
UsageError FromIde(const std::exception& e) {
  return UsageError(rtl::AnsiToUtf8(e.what()));
}

vcl::KeyScript LoadKeyScript(const std::string& source) {
  const std::string text = ReadKeyScriptFile(source);
  try {
    return vcl::ParseKeyScript(text);
  } catch (const vcl::EKeyScriptError& e) {
    // FILE:LINE:COLUMN: as compilers locate a fault, so editors can jump to it.
    throw UsageError((source == "-" ? std::string("<stdin>") : source) + ":" +
                     std::to_string(e.Line()) + ":" + std::to_string(e.Column()) + ": " +
                     e.Fault());
  }
}

void MapDrives(const std::vector<DriveMapping>& drives) {
  for (const auto& drive : drives) {
    std::error_code ec;
    const std::string shown = std::string(1, drive.letter) + ":=" + drive.directory.string();
    if (!fs::is_directory(drive.directory, ec))
      throw UsageError("--drive " + shown + ": no such folder " + drive.directory.string());
    fs::path dir = fs::weakly_canonical(fs::absolute(drive.directory), ec);
    if (ec) dir = fs::absolute(drive.directory).lexically_normal();
    win::MapDrive(drive.letter, dir);
  }
}

fs::path PackagePath(const Options& o) {
  // The default: the package built beside the program, else the one installed with it.
  const fs::path package = o.package ? *o.package : ProgramLibrary("RanvikD2007.so");
  std::error_code ec;
  if (!fs::is_regular_file(package, ec))
    throw UsageError("package " + package.string() + ": no such file");
  return fs::absolute(package);
}

// One item a line, fields separated by tabs; a tab or line break inside a field would break
// that, so it becomes a blank.
std::string ListField(const rtl::AnsiString& field) {
  std::string text = rtl::AnsiToUtf8(field);
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return EscapeControls(text);
}

void PrintRepository(const ide::Ide& ide) {
  for (const auto& item : ide.Repository())
    std::cout << ListField(item.page) << '\t' << ListField(item.name) << '\t'
              << ListField(item.idString) << '\t' << ListField(item.author) << '\t'
              << ListField(item.comment) << '\t' << item.glyph << '\n';
  std::cout.flush();
}

bool HasItem(const ide::Ide& ide, const std::string& nameOrId) {
  for (const auto& item : ide.Repository())
    if (item.name == nameOrId || item.idString == nameOrId) return true;
  return false;
}

// The changes on disk as the New Items window lists them, or that there were none.
void AppendChanges(std::vector<rtl::AnsiString>& summary,
                   const std::vector<ide::DiskChange>& changes) {
  if (changes.empty()) {
    summary.push_back("No changes on disk.");
    return;
  }
  summary.push_back("Changes on disk:");
  for (const ide::DiskChange& change : changes) summary.push_back("  " + ide::Describe(change));
}

// What the New Items window shows after a pick: the changes on disk the item's command made.
std::vector<rtl::AnsiString> PickSummary(const std::vector<ide::DiskChange>& changes,
                                         const ide::RepositoryItem& item) {
  std::vector<rtl::AnsiString> summary{"Last pick: " + item.name};
  AppendChanges(summary, changes);
  return summary;
}

int OpenProjectCount(const ide::Ide& ide) {
  int projects = 0;
  for (int i = 0; i < ide.ModuleCount(); ++i) projects += ide.ProjectAt(i) != nullptr;
  return projects;
}

// Saves all; returns what the New Items window shows after it: how it went and what reached
// the disk.
std::vector<rtl::AnsiString> SaveAllSummary(ide::Ide& ide) {
  const int projects = OpenProjectCount(ide);
  if (!projects) return {"Save All: no project is open."};
  const int failed = ide.SaveAll();
  const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " project" : " projects"); };
  std::vector<rtl::AnsiString> summary{failed ? "Save All: " + std::to_string(failed) + " of " +
                                                    count(projects) +
                                                    " could not be saved (see the messages)"
                                              : "Save All: " + count(projects) + " saved"};
  AppendChanges(summary, ide.LastChanges());
  return summary;
}

// As the IDE asks on exit: each project whose last save failed is offered again. Yes saves (and
// asks again when that fails), No leaves it, Cancel stays. False keeps the window open.
bool MayLeave(ide::Ide& ide) {
  for (ide::Project* project : ide.UnsavedProjects()) {
    const rtl::AnsiString name = rtl::ChangeFileExt(rtl::ExtractFileName(project->FileName()), "");
    for (;;) {
      const int answer =
          vcl::MessageDlg("Save changes to project " + name + "?", vcl::mtConfirmation,
                          {vcl::mbYes, vcl::mbNo, vcl::mbCancel}, 0);
      if (answer == vcl::mrCancel) return false;
      if (answer != vcl::mrYes || ide.Save(*project)) break;
    }
  }
  return true;
}

// The last word when no input is left for a waiting window, in the words of the front end
// whose input it was.
std::string InputExhausted(const vcl::EInputExhausted& e, bool scripted) {
  const std::string window = "the window \"" + rtl::AnsiToUtf8(e.WindowCaption()) + "\"";
  if (e.GetReason() == vcl::EInputExhausted::Reason::NoFrontEnd)
    return "there is no input for " + window;
  if (e.GetReason() == vcl::EInputExhausted::Reason::Refused) return rtl::AnsiToUtf8(e.what());
  // Without a script the input that ran out is the terminal's (it hung up or closed).
  return (scripted ? "the key script ran out while " : "the terminal's input ended while ") +
         window + " was waiting";
}

// The Windows path of a file named on the command line; `what` names it in the error
// ("project file", "--active").
rtl::AnsiString CommandLineFile(const std::string& path, const std::string& what) {
  std::string why;
  const std::optional<rtl::AnsiString> windows = win::UserFileToWindows(path, &why);
  if (!windows) throw UsageError(what + " " + path + ": " + why);
  return *windows;
}

// Opens the demo and the files named as the IDE's one project group, then makes --active the
// active project. Returns how many of the group's projects could not be opened.
int OpenProjects(ide::Ide& ide, const Options& o, const std::optional<DemoCopy>& demo) {
  std::vector<rtl::AnsiString> toOpen;
  if (demo) {
    std::string why;
    auto path = win::ToWindowsPath(demo->project, &why);
    if (!path) throw UsageError("the demo copy " + demo->project.string() + ": " + why);
    toOpen.push_back(*path);
  }
  for (const auto& file : o.files) toOpen.push_back(CommandLineFile(file, "project file"));
  int skipped = 0;
  try {
    skipped = ide.OpenProjectGroup(toOpen);
  } catch (const std::exception& e) {
    throw FromIde(e);
  }
  if (o.active) {
    const rtl::AnsiString path = CommandLineFile(*o.active, "--active");
    ide::Project* project = ide.FindProject(path);
    if (!project)
      throw UsageError("--active " + *o.active +
                       ": not an open project (name it on the command line too)");
    try {
      ide.SetActiveProject(project);
    } catch (const std::exception& e) {
      throw UsageError("--active " + *o.active + ": " + rtl::AnsiToUtf8(e.what()));
    }
  }
  return skipped;
}

// The last word when projects of the group were skipped: the session ran, but not on all of
// what was asked for.
std::string SkippedMessage(int skipped) {
  return std::to_string(skipped) + (skipped == 1 ? " project" : " projects") +
         " of the group could not be opened (named in the log)";
}

// The ANSI code pages the program takes (the machine's converter must know them too).
constexpr const char* kAcceptedCodePages = "874, 932, 936, 949, 950, 1250 to 1258, 65001";

// Removes the demo's scratch copy unless the session got going: a run refused before it did
// anything leaves nothing behind.
class DemoScratch {
 public:
  explicit DemoScratch(const std::optional<DemoCopy>& demo) : demo_(demo) {}
  ~DemoScratch() {
    if (!demo_ || kept_) return;
    std::error_code ec;
    fs::remove_all(demo_->scratch, ec);
    // After the log has gone: straight to stderr, before the program's last word.
    std::fprintf(
        stderr, "%s\n",
        EscapeControls("Removed the demo copy " + demo_->scratch.string() + ": " + why_).c_str());
  }
  void Keep() { kept_ = true; }
  // Removed all the same, for this reason: --list only reads the copy.
  void Drop(std::string why) {
    kept_ = false;
    why_ = std::move(why);
  }

 private:
  const std::optional<DemoCopy>& demo_;
  bool kept_ = false;
  std::string why_ = "the session did not start";
};

// Says so when what went to standard output did not all arrive.
bool LostOutput(StandardOutput& output) {
  const std::optional<std::string> lost = output.Flush();
  if (lost) std::fprintf(stderr, "ranvik-ide: %s\n", lost->c_str());
  return lost.has_value();
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args);
  StandardOutput output;
  if (o.help || o.version) {
    if (o.help)
      std::cout << HelpText();
    else
      std::cout << "ranvik-ide " << RANVIK_VERSION << '\n';
    return LostOutput(output) ? 1 : 0;
  }

  if (o.codePage) {
    try {
      rtl::SetSystemCodePage(*o.codePage);
    } catch (const std::exception& e) {
      throw UsageError("--codepage " + std::to_string(*o.codePage) + ": " +
                       rtl::AnsiToUtf8(e.what()) + " (accepted: " + kAcceptedCodePages + ")");
    }
  }
  if (o.ppi) vcl::Screen->PixelsPerInch = *o.ppi;
  // The script is refused before anything runs when it does not parse.
  std::optional<vcl::KeyScript> script;
  if (o.keys) script = LoadKeyScript(*o.keys);
  MapDrives(o.drives);
  const fs::path package = PackagePath(o);
  std::optional<DemoCopy> demo;
  DemoScratch scratch(demo);
  if (o.demo) {
    demo = CopyDemo(DemoSourceDirectory());
    win::MapDrive('C', demo->scratch);
  }

  LogSink sink(stderr);
  // Held by pointer so the package is unloaded before the program's last word.
  auto idePtr = std::make_unique<ide::Ide>();
  ide::Ide& ide = *idePtr;

  ide.OnLog = [&sink](const std::string& line) { sink.Write(line); };
  // The IDE's warnings and errors go on the screen as they happen, in New Items' messages;
  // those from before it opens wait for it.
  std::vector<rtl::AnsiString> earlyMessages;
  NewItemsWindow* messagesShown = nullptr;
  ide.OnMessage = [&](const std::string& line) {
    if (!messagesShown) {
      earlyMessages.push_back(line);
      return;
    }
    messagesShown->AddMessage(line);
    // A window in front (the add-in's dialog) hides the pane: the line shows over it at once.
    if (vcl::Screen->ActiveForm() != &messagesShown->Form()) vcl::Application->SetMessageLine(line);
  };
  // What the shell says (the viewer asked to open a link, or none there) goes to the messages.
  win::SetShellLog([&ide](const rtl::AnsiString& line) { ide.Message(line); });
  struct ShellLogScope {
    ~ShellLogScope() { win::SetShellLog(nullptr); }
  } shellLogScope;
  if (demo)
    ide.Log(rtl::Utf8ToAnsi("Demo project copied to " + (demo->scratch / "Work" / "Demo").string() +
                            " (drive C: is " + demo->scratch.string() +
                            (o.list ? "; --list removes the folder again)"
                                    : "; the folder is kept when the IDE ends)")));
  try {
    ide.LoadPackage(package);
  } catch (const std::exception& e) {
    throw FromIde(e);
  }

  const int skipped = OpenProjects(ide, o, demo);

  if (o.list) {
    scratch.Drop("--list keeps nothing");
    PrintRepository(ide);
    const bool lost = LostOutput(output);
    if (!skipped) return lost ? 1 : 0;
    idePtr.reset();
    std::fprintf(stderr, "ranvik-ide: %s\n", SkippedMessage(skipped).c_str());
    return 1;
  }
  if (o.run && !HasItem(ide, *o.run))
    throw UsageError("--run " + *o.run + ": the repository has no item of that name or ID string");

  std::unique_ptr<vcl::FrontEnd> frontEnd;
  vcl::ScriptFrontEnd* scripted = nullptr;
  if (script) {
    auto front = std::make_unique<vcl::ScriptFrontEnd>(std::move(*script), std::cout,
                                                       o.snapshotColumns, o.snapshotRows);
    scripted = front.get();
    frontEnd = std::move(front);
  } else {
    try {
      frontEnd = vcl::StartTerminalFrontEnd(ProgramLibrary(vcl::kTerminalLibrary));
    } catch (const std::exception& e) {
      throw UsageError("cannot start the terminal: " + rtl::AnsiToUtf8(e.what()));
    }
    // Lines written while the terminal owns the screen would tear the picture.
    if (isatty(STDERR_FILENO)) sink.Hold();
  }
  vcl::Application->SetFrontEnd(frontEnd.get());
  scratch.Keep();

  int status = 0;
  std::string failure;
  try {
    // What the IDE could not show while it opened the projects, before anything else.
    ide.ShowHeldErrors();
    if (o.run) {
      ide.RunWizard(*o.run);
    } else {
      NewItemsWindow window(ide.Repository(), ProjectManagerLines,
                            [&ide](const ide::RepositoryItem& item) {
                              ide.RunWizard(item.idString.empty() ? item.name : item.idString);
                              return PickSummary(ide.LastChanges(), item);
                            });
      window.SetActivate([&ide](int row) { ActivateProjectAt(ide, row); });
      window.SetSaveAll([&ide] { return SaveAllSummary(ide); });
      window.SetCloseQuery([&ide] { return MayLeave(ide); });
      window.SetHasProjects(OpenProjectCount(ide) > 0);
      for (const rtl::AnsiString& line : earlyMessages) window.AddMessage(line);
      messagesShown = &window;
      struct Forget {
        NewItemsWindow*& shown;
        ~Forget() { shown = nullptr; }
      } forget{messagesShown};
      window.ShowModal();
    }
  } catch (const vcl::EInterrupted& e) {
    // Ended from outside: the windows are closed; what follows is the normal way out.
    status = 128 + e.Signal();
    failure = rtl::AnsiToUtf8(e.what());
  } catch (const vcl::EInputExhausted& e) {
    status = 1;
    failure = InputExhausted(e, scripted != nullptr);
  } catch (const std::exception& e) {
    status = 1;
    failure = rtl::AnsiToUtf8(e.what());
  }
  // A signal after the script's last step still ends the run as one that came before it.
  if (!status && scripted && scripted->Interrupted()) {
    const vcl::EInterrupted ended(scripted->Interrupted());
    status = 128 + ended.Signal();
    failure = rtl::AnsiToUtf8(ended.what());
  }
  vcl::Application->SetFrontEnd(nullptr);
  const std::size_t unused = scripted ? scripted->Remaining() : 0;
  frontEnd.reset();
  const std::optional<std::string> lostSnapshots = output.Flush();
  sink.Release();
  if (unused) ide.Log(std::to_string(unused) + " key script steps were not used");
  win::SetShellLog(nullptr);
  idePtr.reset();
  if (!status && skipped) {
    status = 1;
    failure = SkippedMessage(skipped);
  }
  if (lostSnapshots) {
    std::fprintf(stderr, "ranvik-ide: %s\n", lostSnapshots->c_str());
    if (!status) return 1;
  }
  if (status) std::fprintf(stderr, "ranvik-ide: %s\n", EscapeControls(failure).c_str());
  return status;
}

}  // namespace app
