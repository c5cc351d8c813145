#include "uProjectResource.h"

#include <exception>

namespace {

constexpr std::uint16_t kManifestType = 24;  // RT_MANIFEST
constexpr std::uint16_t kManifestId = 1;
// A text name: no integer identifier the linker or Windows looks for.
constexpr const char* kOutOfPlayName = "2";

}  // namespace

IPtr<IOTAProject> GetCurrentProject() {
  IPtr<IOTAProject> result;
  const auto services = rtl::QueryOrThrow<IOTAModuleServices>(BorlandIDEServices());
  const int count = services->GetModuleCount();
  for (int i = 0; i < count; ++i) {
    const IPtr<IOTAModule> module = services->GetModule(i);
    // A group decides, even when it has no active project of its own.
    if (IPtr<IOTAProjectGroup> group; rtl::Supports(module, group)) {
      result = group->GetActiveProject();
      break;
    }
    if (IPtr<IOTAProject> project; !result && rtl::Supports(module, project))
      result = std::move(project);
  }
  return result;
}

IPtr<IOTAProjectResource> GetProjectResource() {
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) return {};
  const int count = project->GetModuleFileCount();
  for (int i = 0; i < count; ++i) {
    if (IPtr<IOTAProjectResource> resource;
        rtl::Supports(project->GetModuleFileEditor(i), resource))
      return resource;
  }
  return {};
}

std::optional<AnsiString> DeleteProjectManifest() {
  const IPtr<IOTAProjectResource> resource = GetProjectResource();
  if (!resource) return std::nullopt;
  const IPtr<IOTAProject> project = GetCurrentProject();
  // The manifest file has already been written by now; a project resource that cannot be
  // renamed or saved must not undo that or stop the save from finishing.
  std::optional<AnsiString> refusedIn;
  try {
    const IPtr<IOTAResourceEntry> entry = resource->FindEntry(
        TOTAResourceId::FromInt(kManifestType), TOTAResourceId::FromInt(kManifestId));
    if (!entry) return std::nullopt;
    if (!entry->Change(entry->GetResourceType(), TOTAResourceId::FromName(kOutOfPlayName)))
      refusedIn = resource->GetFileName();
    if (project) project->Save(false, true);
  } catch (const std::exception&) {
  }
  return refusedIn;
}
