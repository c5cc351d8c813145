// A project group: read from its group file (or made for projects opened on their own), and
// written back as a .groupproj.
#include "ide/ProjectGroup.h"

#include "KnownFile.h"
#include "ProjectSource.h"
#include "ide/Error.h"
#include "projects/OlderProjects.h"
#include "rtl/SysUtils.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace ide {

std::shared_ptr<ProjectGroup> ProjectGroup::Open(const AnsiString& fileName,
                                                 GroupListing* listing) try {
  auto group = std::make_shared<ProjectGroup>();
  group->fileName_ = rtl::NormalizePath(fileName);
  CheckOpenable(group->fileName_);
  if (!IsGroupFile(group->fileName_))
    throw Error(group->fileName_ + ": a project, not a project group");
  GroupListing listed;
  if (rtl::HasFileExt(group->fileName_, ".groupproj")) {
    KnownFile known = ReadKnownFile(group->fileName_, group->fileName_);
    group->content_ = std::move(known.bytes);
    group->identity_ = known.identity;
    listed.projects = projects::ParseGroupFile(group->content_, group->fileName_, &listed.problems);
  } else {
    group->content_ = ReadWholeFile(group->fileName_, group->fileName_);
    group->rewrite_ = true;  // saved as the 2007 IDE saves it, beside the older file
    listed = rtl::HasFileExt(group->fileName_, ".bpg")
                 ? projects::ParseBpg(group->content_, group->fileName_)
                 : projects::ParseBdsgroup(group->content_, group->fileName_);
  }
  if (listing) {
    const AnsiString folder = rtl::ExtractFilePath(group->fileName_);
    for (AnsiString& file : listed.projects) file = rtl::ResolvePath(folder, file);
    *listing = std::move(listed);
  }
  return group;
} catch (const projects::Error& e) {
  // The IDE says what a file holds wrong as its own fault, as it says any other.
  throw Error(e.what());
}

std::shared_ptr<ProjectGroup> ProjectGroup::MakeDefault(const AnsiString& folder) {
  auto group = std::make_shared<ProjectGroup>();
  group->fileName_ = folder.empty()
                         ? AnsiString("ProjectGroup1.groupproj")
                         : rtl::IncludeTrailingPathDelimiter(folder) + "ProjectGroup1.groupproj";
  group->rewrite_ = true;
  return group;
}

AnsiString ProjectGroup::Name() const {
  return rtl::ExtractFileBaseName(fileName_);
}

AnsiString ProjectGroup::SaveFileName() const {
  return rtl::ChangeFileExt(fileName_, ".groupproj");
}

void ProjectGroup::AddProject(std::shared_ptr<Project> project) {
  if (!members_.insert(project.get()).second) return;
  projects_.push_back(std::move(project));
  if (!active_) active_ = projects_.back().get();
}

void ProjectGroup::JoinProject(std::shared_ptr<Project> project) {
  if (Contains(project.get())) return;
  AddProject(std::move(project));
  rewrite_ = true;
}

void ProjectGroup::SetActiveProject(Project* project) {
  if (!project || Contains(project)) active_ = project;
}

SaveResult ProjectGroup::Save() {
  const AnsiString target = SaveFileName();
  // Beside an older group file, or for the default group, the .groupproj was not there when the
  // group was opened: one there now is another program's (or another group's).
  const std::string foreign = target +
                              ": a group file the IDE did not open is there already; not "
                              "overwritten. Open that group file instead, or move it away, then "
                              "save again.";
  if (!identity_ && win::FileExists(target)) return {SaveResult::Failed, foreign, {}};
  std::string content = content_;
  if (rewrite_) {
    const AnsiString folder = rtl::ExtractFilePath(fileName_);
    std::vector<AnsiString> files;
    files.reserve(projects_.size());
    for (const auto& project : projects_)
      files.push_back(rtl::RelativePath(folder, project->FileName()));
    content = projects::WriteGroupFile(files);
  }
  KnownFile known{std::move(content_), identity_};
  // A group file written for the first time is created only where the name is still free.
  const Written written = WriteKnownFile(target, content, known, !identity_);
  content_ = std::move(known.bytes);
  identity_ = known.identity;
  if (written == Written::Failed) {
    if (win::GetLastError() == win::ERROR_FILE_EXISTS) return {SaveResult::Failed, foreign, {}};
    const std::string why = win::LastErrorMessage();
    return {SaveResult::Failed,
            win::GetLastError() == win::ERROR_SUCCESS ? target + ": write failed" : why,
            {}};
  }
  // From here the group is the .groupproj on disk; it is written anew when it gains projects.
  rewrite_ = false;
  return {};
}

}  // namespace ide
