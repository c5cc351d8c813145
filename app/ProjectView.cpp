#include "ProjectView.h"

#include <map>
#include <set>

#include "ToolsAPI.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"

namespace app {

std::vector<rtl::AnsiString> ProjectManagerLines() {
  std::vector<rtl::AnsiString> lines;
  for (ProjectManagerEntry& entry : ProjectManagerEntries()) lines.push_back(std::move(entry.line));
  return lines;
}

std::vector<ProjectManagerEntry> ProjectManagerEntries() {
  std::vector<ProjectManagerEntry> lines;
  auto services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
  if (!services) return {{"(no module services)", ""}};
  rtl::AnsiString active;
  if (auto project = GetActiveProject())
    active = rtl::AnsiUpperCaseFileName(project->GetFileName());
  // Projects of the same file name in different folders are told apart by their folder.
  std::map<rtl::AnsiString, std::set<rtl::AnsiString>> foldersOfName;
  const int moduleCount = services->GetModuleCount();
  for (int i = 0; i < moduleCount; ++i)
    if (auto project = rtl::Query<IOTAProject>(services->GetModule(i))) {
      const rtl::AnsiString file = project->GetFileName();
      foldersOfName[rtl::AnsiUpperCaseFileName(rtl::ExtractFileName(file))].insert(
          rtl::AnsiUpperCaseFileName(rtl::ExtractFilePath(file)));
    }
  auto projectLine = [&](const IPtr<IOTAProject>& project, const char* indent) {
    const rtl::AnsiString file = project->GetFileName();
    rtl::AnsiString line = indent + rtl::ExtractFileName(file);
    if (foldersOfName[rtl::AnsiUpperCaseFileName(rtl::ExtractFileName(file))].size() > 1) {
      rtl::AnsiString folder = rtl::ExtractFilePath(file);
      if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
      line += " in " + folder;
    }
    if (!active.empty() && rtl::AnsiUpperCaseFileName(file) == active) line += " (active)";
    lines.push_back({std::move(line), file});
  };

  // A group's projects are modules of their own, listed after it; show them under the group.
  std::set<rtl::AnsiString> inGroups;
  const int count = services->GetModuleCount();
  for (int i = 0; i < count; ++i) {
    auto module = services->GetModule(i);
    auto group = rtl::Query<IOTAProjectGroup>(module);
    if (!group) continue;
    lines.push_back({rtl::ExtractFileName(group->GetFileName()), ""});
    const int projects = group->GetProjectCount();
    for (int p = 0; p < projects; ++p) {
      auto project = group->GetProject(p);
      if (!project) continue;
      inGroups.insert(rtl::AnsiUpperCaseFileName(project->GetFileName()));
      projectLine(project, "  ");
    }
  }
  for (int i = 0; i < count; ++i) {
    auto project = rtl::Query<IOTAProject>(services->GetModule(i));
    if (project && !inGroups.count(rtl::AnsiUpperCaseFileName(project->GetFileName())))
      projectLine(project, "");
  }
  if (lines.empty()) lines.push_back({kNoProjectsLine, ""});
  return lines;
}

}  // namespace app
