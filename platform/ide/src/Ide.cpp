// The IDE object: the one running IDE, from which the entry points answer; its modules (the
// projects and groups opened, the active project); the repository, running a wizard and the
// changes on disk it made; and the messages log: the application's lines routed into it,
// errors reported and those held shown in boxes, a project's save and its failure told once.
// The test controls are TestControls.cpp's.
#include "ide/Ide.h"

#include <algorithm>

#include "IdeImpl.h"
#include "ProjectSource.h"
#include "ProjectState.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace ide {

namespace {

Ide* current = nullptr;

// The entry points answer from the IDE for as long as the program runs; with no Ide object
// alive they say so (Error "no IDE is running"). Installed from this file, which every user of
// the IDE links: the IDE is a static library, whose files nothing names are left out.
struct EntryPointsInstalled {
  EntryPointsInstalled() { host::SetIdeEntryPoints(&EntryPoints()); }
  ~EntryPointsInstalled() { host::SetIdeEntryPoints(nullptr); }
} entryPointsInstalled;

}  // namespace

Ide& RunningIde() {
  if (!current) throw Error("no IDE is running");
  return *current;
}

std::shared_ptr<Project> Ide::Impl::SharedProject(const Project* project) const {
  if (!project) return nullptr;
  const auto it = byAddress.find(project);
  return it == byAddress.end() ? nullptr : it->second;
}

std::shared_ptr<Project> Ide::Impl::Find(const AnsiString& windowsPath) const {
  const AnsiString key = rtl::PathKey(windowsPath);
  const auto found = [&](const AnsiString& k) -> std::shared_ptr<Project> {
    const auto it = byPath.find(k);
    // A project that moved (Save As) is kept under both names; only its current one finds it.
    if (it != byPath.end() && rtl::PathKey(it->second->FileName()) == k) return it->second;
    return nullptr;
  };
  if (std::shared_ptr<Project> project = found(key)) return project;
  // The key of the project file it opens as, when that is another file (X.dpr opens X.dproj).
  if (rtl::HasFileExt(windowsPath, ".dproj")) return nullptr;
  const AnsiString projectKey = ProjectKey(windowsPath);
  return projectKey == key ? nullptr : found(projectKey);
}

void Ide::Impl::Index(const std::shared_ptr<Project>& project) {
  byPath.insert_or_assign(rtl::PathKey(project->FileName()), project);
  byAddress.emplace(project.get(), project);
}

std::shared_ptr<ProjectGroup> Ide::Impl::SharedGroup(const ProjectGroup* group) const {
  for (const Module& m : modules)
    if (m.group.get() == group) return m.group;
  return nullptr;
}

void Ide::Impl::NoteChange(DiskChange change) {
  if (!collecting || std::find(changes.begin(), changes.end(), change) != changes.end()) return;
  changes.push_back(std::move(change));
}

Ide::Ide() : impl_(std::make_unique<Impl>()) {
  if (current) throw Error("another IDE is already running");
  current = this;
  if (vcl::Application) {
    impl_->previousAppLog = vcl::Application->OnLog;
    vcl::Application->OnLog = [this](const std::string& line) {
      if (line.starts_with("Error: ") || line.starts_with("Warning: ")) return Message(line);
      Log(line);
      // An error box's text stays in the messages once the box is gone, as a package's box
      // tells what its own code found; the box of an error reported there already adds none.
      constexpr std::string_view kErrorBox = "Box shown: Error: ";
      if (!line.starts_with(kErrorBox)) return;
      const std::string told = "Error: " + line.substr(kErrorBox.size());
      if (told == impl_->lastMessage) return;
      impl_->lastMessage = told;
      if (OnMessage) OnMessage(told);
    };
    impl_->appLogConnected = true;
  }
  // Every failed file operation leaves its line, also where the caller shows nothing.
  impl_->failureObserver =
      win::AddFailureObserver([this](const std::string& line) { Message(line); });
}

Ide::~Ide() {
  win::RemoveFailureObserver(impl_->failureObserver);
  UnloadPackages();
  // Wizards registered outside any package belong to the IDE until it ends.
  impl_->wizards.clear();
  CloseAll();
  if (impl_->appLogConnected && vcl::Application)
    vcl::Application->OnLog = std::move(impl_->previousAppLog);
  if (current == this) current = nullptr;
}

Ide* Ide::Current() {
  return current;
}

// ---- Modules ------------------------------------------------------------------------------

namespace {

// "Opened project C:\Work\App.dproj (target C:\Bin\App.exe)", and for an imported project
// where its options came from.
std::vector<std::string> OpenedLines(const Project& project) {
  std::vector<std::string> lines;
  if (!project.ImportedFrom().empty()) {
    const AnsiString& from = project.ImportedFrom();
    const bool bare = rtl::SamePath(from, project.MainSourceFile());
    lines.push_back("Imported project " + project.MainSourceFile() +
                    (bare ? std::string(" with default options") : " with the options of " + from) +
                    "; the first save writes " + project.FileName());
  }
  lines.push_back("Opened project " + project.FileName() + " (target " + project.TargetName() +
                  ")");
  return lines;
}

// A member's failure names the member, whatever failed.
std::string FailureLine(const AnsiString& file, const std::exception& e) {
  const std::string what = e.what();
  if (what.starts_with(file)) return what;
  return file + ": cannot be opened (" + what + ")";
}

}  // namespace

void Ide::Impl::TellOpened(const Project& project) {
  if (project.ResourceRefusal().empty()) return;
  std::string why = project.ResourceRefusal();
  if (!why.ends_with('.')) why += '.';
  std::string box = "The resources of the project " + project.FileName() +
                    " could not be read:\r\n" + why +
                    "\r\nThe project is open without them, and the IDE does not write that file. "
                    "Correct or replace it, then open the project again.";
  if (vcl::Application && vcl::Application->GetFrontEnd())
    vcl::MessageDlg(box, vcl::mtError, {vcl::mbOK}, 0);
  else
    heldErrors.push_back(std::move(box));
}

std::shared_ptr<ProjectGroup> Ide::Impl::OpenGroup(Ide& ide, const AnsiString& fileName,
                                                   int& failed) {
  // The group's folders are listed once for all the lookups of its members' files; nothing
  // is written while they are read, and the scope ends before anything is shown.
  std::optional<win::FolderListingScope> listings(std::in_place);
  GroupListing listing;
  std::shared_ptr<ProjectGroup> group = ProjectGroup::Open(fileName, &listing);
  // Each line, and whether the user is told of it on the screen too.
  std::vector<std::pair<std::string, bool>> lines;
  for (std::string& problem : listing.problems) lines.push_back({std::move(problem), true});
  failed += static_cast<int>(lines.size());
  std::vector<std::shared_ptr<Project>> opened;
  Project* named = nullptr;  // the member the file names active
  for (std::size_t i = 0; i < listing.projects.size(); ++i) {
    const AnsiString& file = listing.projects[i];
    std::shared_ptr<Project> project = Find(file);
    if (!project) {
      try {
        std::vector<std::string> warnings;
        project = Project::Open(file, &warnings);
        // Listed again under another name (X.dpr beside X.dproj): the group holds it once. A
        // project opened under the name listed was looked for just before.
        std::shared_ptr<Project> same =
            project->FileName() == file ? nullptr : Find(project->FileName());
        if (same) {
          project = same;
        } else {
          for (std::string& line : warnings) lines.push_back({std::move(line), true});
          for (std::string& line : OpenedLines(*project)) lines.push_back({std::move(line), false});
          Index(project);
          opened.push_back(project);
        }
      } catch (const std::exception& e) {
        lines.push_back({FailureLine(file, e), true});
        ++failed;
        continue;
      }
    }
    group->AddProject(project);
    if (static_cast<int>(i) == listing.active) named = project.get();
  }
  listings.reset();
  if (named) group->SetActiveProject(named);
  modules.push_back({nullptr, group});
  const std::size_t count = group->Projects().size();
  ide.Log("Opened project group " + group->FileName() + " (" + std::to_string(count) +
          (count == 1 ? " project)" : " projects)"));
  for (const auto& [line, warning] : lines) warning ? ide.Message(line) : ide.Log(line);
  for (auto& project : opened) modules.push_back({project, nullptr});
  for (auto& project : opened) TellOpened(*project);
  return group;
}

std::shared_ptr<Project> Ide::Impl::OpenProject(Ide& ide, const AnsiString& fileName) {
  if (std::shared_ptr<Project> open = Find(fileName)) return open;
  std::vector<std::string> warnings;
  std::shared_ptr<Project> project;
  {
    const win::FolderListingScope listings;
    project = Project::Open(fileName, &warnings);
  }
  if (std::shared_ptr<Project> open = Find(project->FileName())) return open;
  for (const std::string& w : warnings) ide.Message(w);
  Index(project);
  modules.push_back({project, nullptr});
  for (const std::string& line : OpenedLines(*project)) ide.Log(line);
  TellOpened(*project);
  return project;
}

void Ide::OpenFile(const AnsiString& windowsPath) {
  Impl& s = *impl_;
  if (IsGroupFile(windowsPath)) {
    int failed = 0;
    std::shared_ptr<ProjectGroup> group = s.OpenGroup(*this, windowsPath, failed);
    if (!s.active) s.active = group->ActiveProject();
    return;
  }
  std::shared_ptr<Project> project = s.OpenProject(*this, windowsPath);
  if (!s.active) s.active = project.get();
}

int Ide::OpenProjectGroup(const std::vector<AnsiString>& files) {
  Impl& s = *impl_;
  if (s.projectGroup || !s.modules.empty()) throw Error("the IDE has a project group open already");
  std::vector<AnsiString> groupFiles, projectFiles;
  for (const AnsiString& file : files) {
    CheckOpenable(rtl::NormalizePath(file));
    (IsGroupFile(file) ? groupFiles : projectFiles).push_back(file);
  }
  if (groupFiles.size() > 1) {
    throw Error("two project groups given (" + rtl::NormalizePath(groupFiles[0]) + " and " +
                rtl::NormalizePath(groupFiles[1]) +
                "): the IDE holds one project group; open one, and name loose projects to add "
                "them to it");
  }
  int failed = 0;
  std::shared_ptr<ProjectGroup> group;
  if (!groupFiles.empty()) {
    group = s.OpenGroup(*this, groupFiles.front(), failed);
  } else {
    // The default group comes before its projects in the module list, as a group file's does.
    s.modules.push_back({nullptr, nullptr});
  }
  std::vector<std::shared_ptr<Project>> loose;
  try {
    for (const AnsiString& file : projectFiles) loose.push_back(s.OpenProject(*this, file));
  } catch (...) {
    if (!group) s.modules.erase(s.modules.begin());
    throw;
  }
  if (!group) {
    group = ProjectGroup::MakeDefault(loose.empty() ? AnsiString() : loose.front()->Folder());
    s.modules.front().group = group;
    for (const auto& project : loose) group->AddProject(project);
    const std::size_t count = group->Projects().size();
    Log("Opened default project group " + group->Name() + " (" + std::to_string(count) +
        (count == 1 ? " project" : " projects") + "; no group file until it is saved)");
  } else {
    for (const auto& project : loose) {
      if (group->Contains(project.get())) continue;
      group->JoinProject(project);
      Log("Added project " + project->FileName() + " to project group " + group->FileName());
    }
  }
  s.projectGroup = group.get();
  return failed;
}

ProjectGroup* Ide::TheProjectGroup() const {
  return impl_->projectGroup;
}

void Ide::CloseAll() {
  impl_->active = nullptr;
  impl_->projectGroup = nullptr;
  impl_->modules.clear();
  impl_->byPath.clear();
  impl_->byAddress.clear();
}

int Ide::ModuleCount() const {
  return static_cast<int>(impl_->modules.size());
}

bool Ide::IsGroup(int index) const {
  return GroupAt(index) != nullptr;
}

Project* Ide::ProjectAt(int index) const {
  if (index < 0 || index >= ModuleCount()) return nullptr;
  return impl_->modules[static_cast<std::size_t>(index)].project.get();
}

ProjectGroup* Ide::GroupAt(int index) const {
  if (index < 0 || index >= ModuleCount()) return nullptr;
  return impl_->modules[static_cast<std::size_t>(index)].group.get();
}

void Ide::SetActiveProject(Project* project) {
  if (project && !impl_->SharedProject(project)) throw Error("not an open project");
  if (ProjectGroup* group = impl_->projectGroup) {
    if (project && !group->Contains(project))
      throw Error(project->FileName() + ": not a project of the project group " + group->Name());
    group->SetActiveProject(project);
    return;
  }
  impl_->active = project;
  // The project manager has one active project: the group holding it shows it too.
  for (Module& m : impl_->modules)
    if (m.group && project && m.group->Contains(project)) m.group->SetActiveProject(project);
}

Project* Ide::ActiveProject() const {
  if (impl_->projectGroup) return impl_->projectGroup->ActiveProject();
  return impl_->active;
}

Project* Ide::FindProject(const AnsiString& windowsPath) const {
  return impl_->Find(windowsPath).get();
}

// ---- Repository ---------------------------------------------------------------------------

void Ide::AddWizard(const IPtr<IOTAWizard>& wizard) {
  if (!wizard) throw Error("RegisterPackageWizard: no wizard given");
  impl_->wizards.push_back({wizard, impl_->loading});
}

std::vector<RepositoryItem> Ide::Repository() const {
  std::vector<RepositoryItem> items;
  for (const RegisteredWizard& w : impl_->wizards) {
    IPtr<IOTARepositoryWizard> repo = rtl::Query<IOTARepositoryWizard>(w.wizard);
    if (!repo) continue;
    items.push_back({repo->GetPage(), repo->GetName(), repo->GetIDString(), repo->GetAuthor(),
                     repo->GetComment(), repo->GetGlyph()});
  }
  // Grouped by page, pages in the order they first appear, registration order within each.
  std::vector<std::string> pages;
  for (const RepositoryItem& item : items)
    if (std::find(pages.begin(), pages.end(), item.page) == pages.end()) pages.push_back(item.page);
  std::stable_sort(items.begin(), items.end(),
                   [&](const RepositoryItem& a, const RepositoryItem& b) {
                     return std::find(pages.begin(), pages.end(), a.page) <
                            std::find(pages.begin(), pages.end(), b.page);
                   });
  return items;
}

namespace {

// Keeps what reaches the disk meanwhile for LastChanges, and logs the summary of it
// ("Changes on disk:" and a line each, or "No changes on disk.") once.
class ChangeCollector {
 public:
  explicit ChangeCollector(Ide& ide) : ide_(ide), s_(ide.State()) {
    s_.collecting = true;
    observer_ = win::AddFileObserver([this](win::FileEvent event, const AnsiString& path) {
      const DiskChange::Kind kind = event == win::FileEvent::Written    ? DiskChange::Kind::Written
                                    : event == win::FileEvent::Replaced ? DiskChange::Kind::Replaced
                                                                        : DiskChange::Kind::Deleted;
      s_.NoteChange({kind, path, {}, {}, {}, {}});
    });
  }
  ~ChangeCollector() { Stop(); }
  ChangeCollector(const ChangeCollector&) = delete;
  ChangeCollector& operator=(const ChangeCollector&) = delete;

  void Summarize() {
    if (!Stop()) return;
    if (s_.changes.empty()) {
      ide_.Log("No changes on disk.");
      return;
    }
    ide_.Log("Changes on disk:");
    for (const DiskChange& change : s_.changes) ide_.Log("  " + Describe(change));
  }

 private:
  // False when it had stopped already.
  bool Stop() {
    if (!observing_) return false;
    win::RemoveFileObserver(observer_);
    observing_ = false;
    s_.collecting = false;
    return true;
  }
  Ide& ide_;
  IdeState& s_;
  int observer_ = 0;
  bool observing_ = true;
};

}  // namespace

bool Ide::RunWizard(const std::string& nameOrId) {
  IPtr<IOTAWizard> chosen;
  for (const RegisteredWizard& w : impl_->wizards) {
    IPtr<IOTARepositoryWizard> repo = rtl::Query<IOTARepositoryWizard>(w.wizard);
    if (repo && (repo->GetName() == nameOrId || repo->GetIDString() == nameOrId)) {
      chosen = w.wizard;
      break;
    }
  }
  // LastChanges speaks of this pick from here, also when there is nothing to run.
  impl_->changes.clear();
  if (!chosen) return false;

  ChangeCollector collect(*this);
  try {
    chosen->Execute();
  } catch (const vcl::EInputExhausted&) {
    collect.Summarize();
    throw;
  } catch (const std::exception& e) {
    collect.Summarize();
    ReportException(e);
    return true;
  } catch (...) {
    collect.Summarize();
    ReportException(rtl::Exception("unknown exception"));
    return true;
  }
  collect.Summarize();
  return true;
}

int Ide::SaveAll() {
  impl_->changes.clear();
  Log("Save All");
  ChangeCollector collect(*this);
  int failed = 0;
  // A copy: a save never opens or closes a module, but the list is not ours to hold meanwhile.
  const std::vector<Module> modules = impl_->modules;
  for (const Module& m : modules)
    if (m.project && !SaveProject(*this, *m.project, true)) ++failed;
  collect.Summarize();
  return failed;
}

bool Ide::Save(Project& project) {
  return SaveProject(*this, project, true);
}

std::vector<Project*> Ide::UnsavedProjects() const {
  std::vector<Project*> unsaved;
  for (const Module& m : impl_->modules)
    if (m.project && m.project->State().saveFailed) unsaved.push_back(m.project.get());
  return unsaved;
}

const std::vector<DiskChange>& Ide::LastChanges() const {
  return impl_->changes;
}

// ---- Messages log -------------------------------------------------------------------------

void Ide::Log(const std::string& line) {
  impl_->log.push_back(line);
  if (OnLog) OnLog(line);
}

void Ide::Message(const std::string& line) {
  Log(line);
  // As a box's log line has it: its line breaks as " / ".
  impl_->lastMessage.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    if (line[i] == '\r' || line[i] == '\n')
      impl_->lastMessage += " / ";
    else
      impl_->lastMessage += line[i];
  }
  if (OnMessage) OnMessage(line);
}

const std::vector<std::string>& Ide::LogLines() const {
  return impl_->log;
}

void Ide::ReportException(const std::exception& e) {
  if (vcl::Application) {
    vcl::Application->ShowException(e);
  } else {
    Log(std::string("Error: ") + e.what());
  }
}

void Ide::ShowHeldErrors() {
  if (!vcl::Application || !vcl::Application->GetFrontEnd()) return;
  std::vector<std::string> held = std::move(impl_->heldErrors);
  impl_->heldErrors.clear();
  for (std::size_t i = 0; i < held.size(); ++i) {
    try {
      vcl::MessageDlg(held[i], vcl::mtError, {vcl::mbOK}, 0);
    } catch (...) {
      // Those not shown yet are still to be told.
      impl_->heldErrors.assign(held.begin() + static_cast<std::ptrdiff_t>(i) + 1, held.end());
      throw;
    }
  }
}

bool SaveProject(Ide& ide, Project& project, bool forceSave) {
  const AnsiString importedFrom = project.ImportedFrom();
  const SaveResult result = project.Save(forceSave);
  for (const DiskChange& change : result.resourceChanges) ide.State().NoteChange(change);
  // Said once, when the .dproj reached the disk, whatever else of the save failed.
  if (!importedFrom.empty() && project.ImportedFrom().empty())
    ide.Log("Wrote project file " + project.FileName() + " (imported from " + importedFrom + ")");
  switch (result.kind) {
    case SaveResult::Saved:
      project.State().saveFailed = false;
      ide.Log("Saved project " + project.FileName());
      return true;
    case SaveResult::Declined:
      ide.Log("Save of project " + project.FileName() + " declined");
      return false;
    case SaveResult::Failed:
      project.State().saveFailed = true;
      ide.Log("Save of project " + project.FileName() + " failed: " + result.reason);
      // As the IDE itself reports a file it cannot save, whatever the caller does with the
      // answer; once for each input, however often its handler saves and for whatever reasons
      // its tries fail (the log holds each).
      if (const std::uint64_t input = vcl::Application ? vcl::Application->CurrentInput() : 0;
          input == 0 || input != ide.State().saveFailureInput) {
        ide.State().saveFailureInput = input;
        ide.ReportException(Error(result.reason));
      }
      return false;
  }
  return false;
}

}  // namespace ide
