// The IDE: open modules (projects and project groups read from disk), the active project,
// design-time packages, the repository, the messages log and error reporting (the controls
// tests use on it are in ide/TestControls.h). This is what ToolsAPI's entry points answer from.
// Uses host/, projects/, vcl/, win/, res/ and rtl/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ToolsAPI.h"
#include "ide/Changes.h"
#include "ide/Error.h"
#include "ide/Project.h"
#include "ide/ProjectGroup.h"
#include "rtl/Exception.h"

namespace ide {

class Package;
struct IdeState;

struct RepositoryItem {
  AnsiString page, name, idString, author, comment;
  HICON glyph = 0;
};

class Ide {
 public:
  using Impl = IdeState;
  // Becomes the current IDE, the one the tools interface answers from; one at a time.
  Ide();
  // Unloads every package, then closes every module.
  ~Ide();
  Ide(const Ide&) = delete;
  Ide& operator=(const Ide&) = delete;
  static Ide* Current();

  // ---- Modules ----
  // Opens a project (.dproj, .dpr, .dpk, .bdsproj) or a group (.groupproj, .bdsgroup, .bpg)
  // followed by its projects, at the end of the module list, as the tests need it. Throws Error
  // naming the file and the fault; a group that names a missing or broken project logs that
  // error and opens the rest.
  void OpenFile(const AnsiString& windowsPath);
  // Opens the program's projects as the IDE's one project group: a group file given is that
  // group and the projects given join it; without one they form the default group
  // ProjectGroup1 (no group file is written unless it is saved). From then on the IDE's active
  // project is the group's. Throws Error for two group files, a file that is neither project
  // nor group, and a project or group file given that cannot be opened; the group's members
  // that cannot be opened are logged by name and skipped. Returns how many were skipped.
  int OpenProjectGroup(const std::vector<AnsiString>& files);
  // The group OpenProjectGroup made, nullptr before.
  ProjectGroup* TheProjectGroup() const;
  void CloseAll();
  int ModuleCount() const;
  bool IsGroup(int index) const;
  Project* ProjectAt(int index) const;     // nullptr when the module is a group
  ProjectGroup* GroupAt(int index) const;  // nullptr when the module is a project
  // The IDE's active project (GetActiveProject answers this). With the one project group open it
  // is the group's, and only its projects can be made active (Error otherwise). Otherwise, as
  // tests build module lists, opening the first project makes it active; a group's active
  // project is its first.
  void SetActiveProject(Project* project);
  Project* ActiveProject() const;
  // Finds an open project by its file name (case-insensitive; X.dpr finds X.dproj), nullptr
  // when none.
  Project* FindProject(const AnsiString& windowsPath) const;

  // ---- Packages and the repository ----
  // Loads a design-time package library, runs its unit initializations and Register. Throws
  // Error for a library that cannot be loaded, has no package information, is not flagged
  // design-time, or whose unit initialization or Register raises; what had run is undone first
  // (its wizards released, the units initialized finalized in reverse, the library closed).
  void LoadPackage(const std::filesystem::path& library);
  // Releases the wizards of every package, runs their finalizations in reverse, unloads them.
  void UnloadPackages();
  std::vector<std::string> PackageDescriptions() const;
  // Repository wizards by page, in registration order.
  std::vector<RepositoryItem> Repository() const;
  // Picks the item with that name or ID string: calls its wizard's Execute. An exception from
  // Execute is reported (error box and log) and the IDE goes on. False when there is no such item.
  // After Execute the log gets a summary of what changed on disk meanwhile ("Changes on disk:"
  // and one line per change, or "No changes on disk."), before an exception is reported.
  // vcl::EInputExhausted is not reported: it leaves RunWizard, so the program can say which
  // window waited.
  bool RunWizard(const std::string& nameOrId);
  // What the last RunWizard changed on disk (the changes its summary lists): each change once,
  // in the order first seen; empty when it found no item. Kept until the next RunWizard, also
  // when Execute raised.
  const std::vector<DiskChange>& LastChanges() const;
  // File > Save All: saves every open project as the IDE saves one (each file whose bytes differ
  // from the disk; a refusal shown in its box), logs "Save All" and the summary of the changes,
  // which LastChanges then holds. Returns how many projects failed to save.
  int SaveAll();
  // Saves one open project as the IDE saves it (a refusal shown in its box); false when it failed.
  bool Save(Project& project);
  // The open projects whose last save through the IDE failed, in module order: the ones the
  // IDE asks about before it closes.
  std::vector<Project*> UnsavedProjects() const;
  // Called by RegisterPackageWizard.
  void AddWizard(const IPtr<IOTAWizard>& wizard);

  // ---- Messages log ----
  // Every line the IDE logs (packages loaded, projects opened with file and target name, saves,
  // files written, replaced and deleted, resource entries renamed, boxes shown, errors, and the
  // messages packages add through IOTAMessageServices).
  void Log(const std::string& line);
  std::function<void(const std::string& line)> OnLog;
  // A warning or an error the user should see while the IDE runs, as its Messages view shows
  // them (a group member skipped, resources refused, a failed file operation, an error box's
  // text, what the shell could not open, a typed character the code page lacks; the component
  // library's log lines that begin "Error: " or "Warning: "): logged, and handed to OnMessage.
  void Message(const std::string& line);
  std::function<void(const std::string& line)> OnMessage;
  const std::vector<std::string>& LogLines() const;

  // Reports an exception as the IDE does: an error box with its message, and a log line.
  void ReportException(const std::exception& e);
  // A project whose resource file is refused when it opens is told in an error box besides its
  // line in the log: at once while a front end runs, else the box is held. ShowHeldErrors shows
  // the held boxes, each once, in the order the projects opened; the program calls it once its
  // front end runs. Without a front end it does nothing and the log lines are the report.
  void ShowHeldErrors();

  // For the IDE's own objects (its test controls among them).
  Impl& State() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ide
