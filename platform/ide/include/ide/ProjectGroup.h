// The IDE's model of an open project group: the group file read from disk, its projects and its
// active one, and saving it back as a .groupproj through the Windows layer. Uses projects/, win/
// and rtl/.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ide/Project.h"
#include "projects/OlderProjects.h"
#include "win/Windows.h"

namespace ide {

using projects::GroupListing;

class ProjectGroup {
 public:
  // Reads a .groupproj, .bdsgroup or .bpg; `listing` gets the project files it lists, resolved
  // from the group's folder, in order, the one it names active, and the members it names
  // without a file to open. Throws Error naming the file and the fault.
  static std::shared_ptr<ProjectGroup> Open(const AnsiString& fileName, GroupListing* listing);
  // The group the IDE makes for projects opened on their own: ProjectGroup1, in `folder` (the
  // first project's). No file is written unless it is saved.
  static std::shared_ptr<ProjectGroup> MakeDefault(const AnsiString& folder);

  const AnsiString& FileName() const { return fileName_; }
  AnsiString Name() const;  // the file's base name ("ProjectGroup1")
  // The file Save writes: the group file itself, or the .groupproj beside an older group file.
  AnsiString SaveFileName() const;
  const std::vector<std::shared_ptr<Project>>& Projects() const { return projects_; }
  // Adds a project at the end; one the group holds already is not added again.
  void AddProject(std::shared_ptr<Project> project);
  // Adds a project the group file does not list: the next save writes the group with it.
  void JoinProject(std::shared_ptr<Project> project);
  // The group's active project, nullptr for none. Setting one that is not in the group is
  // ignored.
  Project* ActiveProject() const { return active_; }
  void SetActiveProject(Project* project);
  bool Contains(const Project* project) const { return members_.count(project) != 0; }
  // Writes the .groupproj as it was read; a default or older group, or one that gained
  // projects since it was read, is written in the 2007 format from its projects. Bytes the
  // file already holds are not written again; a group file another program changed, or one
  // the IDE did not read (a ProjectGroup1.groupproj already there), is refused.
  SaveResult Save();

 private:
  AnsiString fileName_;
  std::string content_;  // the group file as read, or the .groupproj as last written
  // The identity of SaveFileName() as the IDE last read or wrote it; none before it has.
  std::optional<win::FileIdentity> identity_;
  bool rewrite_ = false;
  std::vector<std::shared_ptr<Project>> projects_;
  std::unordered_set<const Project*> members_;
  Project* active_ = nullptr;
};

}  // namespace ide
