// The IDE object: modules, the active project, the repository, the messages log, error
// reporting and the test controls.
#include <algorithm>

#include "IdeImpl.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace ide {

namespace {

Ide* current = nullptr;

}  // namespace

Ide& RunningIde() {
  if (!current) throw Error("no IDE is running");
  return *current;
}

std::shared_ptr<Project> Ide::Impl::SharedProject(const Project* project) const {
  if (!project) return nullptr;
  for (const Module& m : modules) {
    if (m.project.get() == project) return m.project;
    if (m.group) {
      for (const auto& p : m.group->Projects())
        if (p.get() == project) return p;
    }
  }
  return nullptr;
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
    vcl::Application->OnLog = [this](const std::string& line) { Log(line); };
    impl_->appLogConnected = true;
  }
  // Every failed file operation leaves its line, also where the caller shows nothing.
  impl_->failureObserver = win::AddFailureObserver([this](const std::string& line) { Log(line); });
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

void Ide::OpenFile(const AnsiString& windowsPath) {
  Impl& s = *impl_;
  if (rtl::SameFileName(rtl::ExtractFileExt(windowsPath), ".groupproj")) {
    std::vector<AnsiString> files;
    std::shared_ptr<ProjectGroup> group = ProjectGroup::Open(windowsPath, &files);
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<Project>> opened;
    for (const AnsiString& file : files) {
      if (std::shared_ptr<Project> existing = s.SharedProject(FindProject(file))) {
        group->AddProject(existing);
        continue;
      }
      // A group that lists a project twice holds it once.
      const auto listed = std::find_if(opened.begin(), opened.end(), [&](const auto& p) {
        return rtl::SamePath(p->FileName(), file);
      });
      if (listed != opened.end()) continue;
      try {
        std::vector<std::string> warnings;
        std::shared_ptr<Project> project = Project::Open(file, &warnings);
        lines.insert(lines.end(), warnings.begin(), warnings.end());
        lines.push_back("Opened project " + project->FileName() + " (target " +
                        project->TargetName() + ")");
        group->AddProject(project);
        opened.push_back(project);
      } catch (const Error& e) {
        lines.push_back(e.what());
      }
    }
    s.modules.push_back({nullptr, group});
    Log("Opened project group " + group->FileName() + " (" +
        std::to_string(group->Projects().size()) + " projects)");
    for (std::string& line : lines) Log(line);
    for (auto& project : opened) s.modules.push_back({project, nullptr});
    if (!s.active) s.active = group->ActiveProject();
    return;
  }
  if (FindProject(windowsPath)) return;
  std::vector<std::string> warnings;
  std::shared_ptr<Project> project = Project::Open(windowsPath, &warnings);
  for (const std::string& w : warnings) Log(w);
  s.modules.push_back({project, nullptr});
  Log("Opened project " + project->FileName() + " (target " + project->TargetName() + ")");
  if (!s.active) s.active = project.get();
}

void Ide::CloseAll() {
  impl_->active = nullptr;
  impl_->modules.clear();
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
  impl_->active = project;
  // The project manager has one active project: the group holding it shows it too.
  for (Module& m : impl_->modules)
    if (m.group && project && m.group->Contains(project)) m.group->SetActiveProject(project);
}

void Ide::SetGroupActiveProject(ProjectGroup* group, Project* project) {
  if (group) group->SetActiveProject(project);
}

Project* Ide::ActiveProject() const {
  return impl_->active;
}

Project* Ide::FindProject(const AnsiString& windowsPath) const {
  // Project file names are kept normalised, so the query is normalised once.
  const AnsiString wanted = rtl::NormalizePath(windowsPath);
  for (const Module& m : impl_->modules)
    if (m.project && rtl::SameFileName(m.project->FileName(), wanted)) return m.project.get();
  return nullptr;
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

bool Ide::RunWizard(const std::string& nameOrId) {
  IPtr<IOTAWizard> chosen;
  for (const RegisteredWizard& w : impl_->wizards) {
    IPtr<IOTARepositoryWizard> repo = rtl::Query<IOTARepositoryWizard>(w.wizard);
    if (repo && (repo->GetName() == nameOrId || repo->GetIDString() == nameOrId)) {
      chosen = w.wizard;
      break;
    }
  }
  impl_->changes.clear();
  if (!chosen) return false;

  Impl& s = *impl_;
  s.changes.clear();
  s.collecting = true;
  const int observer = win::AddFileObserver([&s](win::FileEvent event, const AnsiString& path) {
    const DiskChange::Kind kind = event == win::FileEvent::Written    ? DiskChange::Kind::Written
                                  : event == win::FileEvent::Replaced ? DiskChange::Kind::Replaced
                                                                      : DiskChange::Kind::Deleted;
    s.NoteChange({kind, path, {}, {}, {}, {}});
  });
  auto summarize = [&] {
    win::RemoveFileObserver(observer);
    s.collecting = false;
    if (s.changes.empty()) {
      Log("No changes on disk.");
      return;
    }
    Log("Changes on disk:");
    for (const DiskChange& change : s.changes) Log("  " + Describe(change));
  };
  try {
    chosen->Execute();
  } catch (const vcl::EInputExhausted&) {
    summarize();
    throw;
  } catch (const std::exception& e) {
    summarize();
    ReportException(e);
    return true;
  } catch (...) {
    summarize();
    ReportException(rtl::Exception("unknown exception"));
    return true;
  }
  summarize();
  return true;
}

const std::vector<DiskChange>& Ide::LastChanges() const {
  return impl_->changes;
}

// ---- Messages log -------------------------------------------------------------------------

void Ide::Log(const std::string& line) {
  impl_->log.push_back(line);
  if (OnLog) OnLog(line);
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

// ---- Controls for tests --------------------------------------------------------------------

void Ide::DeclineSaves(Project* project, bool decline) {
  if (project) project->SetDeclineSaves(decline);
}

void Ide::MoveOnNextSave(Project* project, const AnsiString& newProjectFile) {
  if (project) project->MoveOnNextSave(newProjectFile);
}

void Ide::FailCall(CallFault fault) {
  impl_->faults.push_back(std::move(fault));
}
void Ide::ClearCallFaults() {
  impl_->faults.clear();
}

void Ide::CheckCall(const std::string& call) {
  for (auto it = impl_->faults.begin(); it != impl_->faults.end(); ++it) {
    if (it->call != call || it->count == 0) continue;
    const std::string message = it->message;
    if (it->count > 0 && --it->count == 0) impl_->faults.erase(it);
    throw Error(message);
  }
}

std::int64_t Ide::LiveObjects() const {
  return LiveToolObjects();
}

int Ide::SaveCount(Project* project) const {
  return project ? project->SaveCount() : 0;
}

bool SaveProject(Ide& ide, Project& project, bool forceSave) {
  const SaveResult result = project.Save(forceSave);
  for (const DiskChange& change : result.resourceChanges) ide.State().NoteChange(change);
  switch (result.kind) {
    case SaveResult::Saved:
      ide.Log("Saved project " + project.FileName());
      return true;
    case SaveResult::Declined:
      ide.Log("Save of project " + project.FileName() + " declined");
      return false;
    case SaveResult::Failed:
      ide.Log("Save of project " + project.FileName() + " failed: " + result.reason);
      // As the IDE itself reports a file it cannot save, whatever the caller does with the
      // answer.
      ide.ReportException(Error(result.reason));
      return false;
  }
  return false;
}

}  // namespace ide
