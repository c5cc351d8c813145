#include "uProjectResource.h"

#include <exception>

#include "FileSource.h"
#include "readers/ResReader.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {

constexpr std::uint16_t kManifestType = 24;  // RT_MANIFEST
constexpr std::uint16_t kManifestId = 1;
// A text name: no integer identifier the linker or Windows looks for.
constexpr const char* kOutOfPlayName = "2";

}  // namespace

bool ResourceFileHoldsManifest(const AnsiString& resourceFile) {
  std::string why;
  const std::unique_ptr<TFileSource> source = TFileSource::Open(resourceFile, why);
  if (!source) return true;
  const readers::ResScan scan = readers::ScanRes(*source);
  // A fault before such an entry leaves it unknown: the warning stays.
  return scan.Find(kManifestId) || !scan.error.empty();
}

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

TManifestRename DeleteProjectManifest() {
  TManifestRename result;
  const IPtr<IOTAProjectResource> resource = GetProjectResource();
  if (!resource) return result;
  const IPtr<IOTAProject> project = GetCurrentProject();
  // The manifest file has already been written by now; a project resource that cannot be
  // renamed or saved must not undo that or stop the save from finishing. What it leaves in
  // force is told by the caller instead.
  const TOTAResourceId type = TOTAResourceId::FromInt(kManifestType);
  const TOTAResourceId id = TOTAResourceId::FromInt(kManifestId);
  IPtr<IOTAResourceEntry> entry;
  try {
    entry = resource->FindEntry(type, id);
    if (!entry) return result;
    result.resourceFile = resource->GetFileName();
  } catch (const std::exception&) {
    return result;
  }
  bool renamed = false;
  try {
    renamed = entry->Change(entry->GetResourceType(), TOTAResourceId::FromName(kOutOfPlayName));
    result.nameTaken = !renamed;
  } catch (const std::exception& e) {
    result.renameFailure = e.what();
    return result;
  }
  try {
    const bool saved = project && project->Save(false, true);
    result.unsaved = renamed && !saved;
  } catch (const vcl::EInputExhausted&) {
    // The IDE's box for a refused save waited and its input ended: the IDE's to report.
    throw;
  } catch (const std::exception&) {
    result.unsaved = renamed;
  }
  // One rename takes one entry out of play; one for another language still applies.
  if (renamed) {
    try {
      if (const IPtr<IOTAResourceEntry> other = resource->FindEntry(type, id))
        result.otherLanguage = other->GetLanguage();
    } catch (const std::exception&) {
    }
  }
  return result;
}
