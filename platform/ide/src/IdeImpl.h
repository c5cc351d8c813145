// The IDE's state, shared by the IDE's own methods, the tools-interface objects and package
// loading. Private to platform/ide.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Package.h"
#include "ide/Ide.h"
#include "ide/Project.h"

namespace ide {

struct Module {
  std::shared_ptr<Project> project;     // set for a project
  std::shared_ptr<ProjectGroup> group;  // set for a project group
};

struct RegisteredWizard {
  IPtr<IOTAWizard> wizard;
  Package* package = nullptr;  // nullptr when registered outside a package's Register
};

struct Ide::Impl {
  std::vector<Module> modules;
  Project* active = nullptr;

  std::vector<std::unique_ptr<Package>> packages;
  Package* loading = nullptr;  // the package whose Register is running
  std::vector<RegisteredWizard> wizards;

  std::vector<std::string> log;
  std::vector<CallFault> faults;
  std::function<void(const std::string&)> previousAppLog;
  bool appLogConnected = false;
  int failureObserver = 0;  // failed file operations go to the messages log

  // What a running wizard changed on disk, for the summary after it returns.
  bool collecting = false;
  std::vector<DiskChange> changes;

  std::shared_ptr<Project> SharedProject(const Project* project) const;
  std::shared_ptr<ProjectGroup> SharedGroup(const ProjectGroup* group) const;
  // Keeps a change while a wizard runs (once: a file saved twice is one change).
  void NoteChange(DiskChange change);
};

// The running IDE; throws Error("no IDE is running") when there is none.
Ide& RunningIde();

// Saves through the IDE: logs the outcome and returns whether every file was written.
bool SaveProject(Ide& ide, Project& project, bool forceSave);

// The tools-interface objects, one per hand-out.
IPtr<IBorlandIDEServices> MakeServices();
IPtr<IOTAProject> MakeProjectObject(std::shared_ptr<Project> project);
IPtr<IOTAProjectGroup> MakeGroupObject(std::shared_ptr<ProjectGroup> group);
std::int64_t& LiveToolObjects();

// Resource identifiers between the tools interface (code-page text) and the .res (UTF-16).
res::ResId ToResId(const TOTAResourceId& id);
TOTAResourceId FromResId(const res::ResId& id);
// 24, or "NAME" in double quotes, for the messages log.
std::string Describe(const TOTAResourceId& id);

}  // namespace ide
