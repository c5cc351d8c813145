#include "uProjectResource.h"

#include <cstring>
#include <exception>

#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {

constexpr std::uint16_t kManifestType = 24;  // RT_MANIFEST
constexpr std::uint16_t kManifestId = 1;
// A text name: no integer identifier the linker or Windows looks for.
constexpr const char* kOutOfPlayName = "2";
// A resource file read whole to look for the entry (only after a refused save); a larger one is
// taken to hold it, so the warning stays.
constexpr std::size_t kMaxScanned = 16u << 20;

std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;  // little-endian, as the file and every machine we build for
}

// The ordinal of the identifier (type or name) at `at` in a header ending at `end`, -1 for a
// text name; `at` moves past it. nullopt when the header ends first.
std::optional<long> ReadId(const std::vector<std::uint8_t>& b, std::size_t& at, std::size_t end) {
  if (at + 2 > end) return std::nullopt;
  if (b[at] == 0xFF && b[at + 1] == 0xFF) {
    if (at + 4 > end) return std::nullopt;
    const long ordinal = b[at + 2] | (b[at + 3] << 8);
    at += 4;
    return ordinal;
  }
  for (; at + 2 <= end; at += 2) {
    if (b[at] == 0 && b[at + 1] == 0) {
      at += 2;
      return -1;
    }
  }
  return std::nullopt;
}

}  // namespace

bool ResourceFileHoldsManifest(const AnsiString& resourceFile) {
  const std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile(resourceFile, kMaxScanned);
  if (!bytes) return true;
  const std::vector<std::uint8_t>& b = *bytes;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint64_t dataSize = Dword(b, at), headerSize = Dword(b, at + 4);
    if (headerSize < 16 || at + headerSize > b.size()) return true;
    const std::size_t end = at + static_cast<std::size_t>(headerSize);
    std::size_t id = at + 8;
    const std::optional<long> type = ReadId(b, id, end);
    const std::optional<long> name = type ? ReadId(b, id, end) : std::nullopt;
    if (!name) return true;
    if (*type == kManifestType && *name == kManifestId) return true;
    const std::uint64_t next = end + ((dataSize + 3) & ~std::uint64_t{3});
    if (next > b.size() + 3) return true;  // cut short: what follows is unknown
    at = static_cast<std::size_t>(next);
  }
  return false;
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
