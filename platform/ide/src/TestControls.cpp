// The IDE's controls for tests, over the state of the IDE and of its projects.
#include "ide/TestControls.h"

#include "IdeImpl.h"
#include "ProjectState.h"
#include "ide/Ide.h"
#include "rtl/WindowsPath.h"

namespace ide {

void DeclineSaves(Ide&, Project* project, bool decline) {
  if (project) project->State().declineSaves = decline;
}

void SetGroupActiveProject(Ide&, ProjectGroup* group, Project* project) {
  if (group) group->SetActiveProject(project);
}

void MoveOnNextSave(Ide& ide, Project* project, const AnsiString& newProjectFile) {
  if (!project) return;
  project->State().moveTo = rtl::NormalizePath(newProjectFile);
  // Found under the new name once the save has moved it there (Find checks which name holds).
  Ide::Impl& state = ide.State();
  if (std::shared_ptr<Project> shared = state.SharedProject(project))
    state.byPath.try_emplace(rtl::PathKey(newProjectFile), std::move(shared));
}

void FailCall(Ide& ide, CallFault fault) {
  ide.State().faults.push_back(std::move(fault));
}

void ClearCallFaults(Ide& ide) {
  ide.State().faults.clear();
}

std::int64_t LiveObjects(const Ide&) {
  return LiveToolObjects();
}

int SaveCount(const Ide&, const Project* project) {
  return project ? project->State().saveCount : 0;
}

void CheckCall(Ide& ide, const std::string& call) {
  std::vector<CallFault>& faults = ide.State().faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->call != call || it->count == 0) continue;
    const std::string message = it->message;
    if (it->count > 0 && --it->count == 0) faults.erase(it);
    throw Error(message);
  }
}

}  // namespace ide
