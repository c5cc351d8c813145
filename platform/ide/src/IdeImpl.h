// The IDE's state, shared by the IDE's own methods, the tools-interface objects and package
// loading. Private to platform/ide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EntryPoints.h"
#include "Package.h"
#include "ToolsAPI.h"
#include "ide/CallFault.h"
#include "ide/Changes.h"
#include "ide/Project.h"
#include "ide/ProjectGroup.h"

namespace ide {

class Ide;

struct Module {
  std::shared_ptr<Project> project;     // set for a project
  std::shared_ptr<ProjectGroup> group;  // set for a project group
};

struct RegisteredWizard {
  IPtr<IOTAWizard> wizard;
  Package* package = nullptr;  // nullptr when registered outside a package's Register
};

struct IdeState {
  std::vector<Module> modules;
  Project* active = nullptr;
  // The IDE's one project group, once the program's projects were opened into it; from then on
  // its active project is the IDE's.
  ProjectGroup* projectGroup = nullptr;
  // Every open project by the key of its file name (PathKey) and by address, so opening a group
  // of N projects costs O(N log N).
  std::map<AnsiString, std::shared_ptr<Project>> byPath;
  std::unordered_map<const Project*, std::shared_ptr<Project>> byAddress;

  std::vector<std::unique_ptr<Package>> packages;
  Package* loading = nullptr;  // the package whose Register is running
  std::vector<RegisteredWizard> wizards;

  std::vector<std::string> log;
  std::vector<CallFault> faults;
  std::function<void(const std::string&)> previousAppLog;
  bool appLogConnected = false;
  std::string lastMessage;  // the messages' latest line, so an error box's text is told once
  int failureObserver = 0;  // failed file operations go to the messages log

  // The input the last failed save was shown in a box during: when one press of a button saves
  // a project again and fails again, for that reason or another, the box is not shown twice.
  std::uint64_t saveFailureInput = 0;
  // Error boxes of projects opened while no front end could show them.
  std::vector<std::string> heldErrors;
  // Tells the user of a project opened without its resources (an error box, now or held).
  void TellOpened(const Project& project);

  // What a running wizard changed on disk, for the summary after it returns.
  bool collecting = false;
  std::vector<DiskChange> changes;

  std::shared_ptr<Project> SharedProject(const Project* project) const;
  // The open project a path names (X.dpr naming X.dproj), nullptr when none.
  std::shared_ptr<Project> Find(const AnsiString& windowsPath) const;
  void Index(const std::shared_ptr<Project>& project);
  // Opens a group file: the group's module, then the projects it opens, at the end of the list.
  // Members that cannot be opened are logged and counted in `failed`.
  std::shared_ptr<ProjectGroup> OpenGroup(Ide& ide, const AnsiString& fileName, int& failed);
  // Opens a project as a module of its own at the end of the list, or finds it open.
  std::shared_ptr<Project> OpenProject(Ide& ide, const AnsiString& fileName);
  std::shared_ptr<ProjectGroup> SharedGroup(const ProjectGroup* group) const;
  // Keeps a change while a wizard runs (once: a file saved twice is one change).
  void NoteChange(DiskChange change);
};

// The running IDE; throws Error("no IDE is running") when there is none.
Ide& RunningIde();

// Raises Error when a test set a fault for this call of the tools interface (FailCall).
void CheckCall(Ide& ide, const std::string& call);

// Saves through the IDE: logs the outcome and returns whether every file was written. A failed
// save is shown in an error box, unless the same failure was shown already while the same input
// is handled (vcl's CurrentInput).
bool SaveProject(Ide& ide, Project& project, bool forceSave);

// The tools-interface objects, one per hand-out.
IPtr<IBorlandIDEServices> MakeServices();
// The tools interface's entry points, which answer from the running IDE.
const host::IdeEntryPoints& EntryPoints();
IPtr<IOTAProject> MakeProjectObject(std::shared_ptr<Project> project);
IPtr<IOTAProjectGroup> MakeGroupObject(std::shared_ptr<ProjectGroup> group);
std::int64_t& LiveToolObjects();

// Resource identifiers between the tools interface (code-page text) and the .res (UTF-16).
res::ResId ToResId(const TOTAResourceId& id);
TOTAResourceId FromResId(const res::ResId& id);
// A tool's message as the messages log shows it: "[Prefix] File(Line,Column): Message", the
// parts without a value left out.
std::string ToolMessageLine(const AnsiString& fileName, const AnsiString& message,
                            const AnsiString& prefix, int line, int column);

}  // namespace ide
