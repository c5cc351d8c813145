/*
 * Keeps one process-wide table of modules, each a name with its parsed resource file, and answers
 * lookups of resources, strings and icons through numeric handles. A caller registers a module,
 * finds an entry by name and type, then loads its bytes. Public functions that touch the table
 * lock its mutex, which is not recursive, so none may call another while holding it. Failed
 * lookups return 0 or an empty value.
 */
#include "rtl/Resources.h"

#include <map>
#include <mutex>

#include "rtl/CodePage.h"

namespace rtl {
namespace {

struct Module {
  std::string name;
  res::ResFile file;
};

// The mutex guards every other field. Both counters only go up, so a handle freed by
// UnregisterModule is not soon given to something else.
struct Registry {
  std::mutex mutex;
  HMODULE nextModule = 0x400000;  // never 0, and looks like an image base in logs
  std::map<HMODULE, Module> modules;
  HICON nextIcon = 0x10000;
  // The value is the owning module and the zero-based index of the icon group in its file.
  std::map<HICON, std::pair<HMODULE, std::size_t>> icons;
};

Registry& registry() {
  static Registry r;
  return r;
}

// "#123" names the ordinal 123, as the platform reads resource names.
res::ResId Normalize(const res::ResId& id) {
  if (id.IsOrdinal()) return id;
  const std::u16string& n = id.name();
  // One to five digits after "#" keep the sum below from overflowing; "#65536" gets that far but
  // exceeds 16 bits and stays a name.
  if (n.size() < 2 || n.size() > 6 || n[0] != u'#') return id;
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < n.size(); ++i) {
    if (n[i] < u'0' || n[i] > u'9') return id;
    value = value * 10 + static_cast<std::uint32_t>(n[i] - u'0');
  }
  if (value > 0xFFFF) return id;
  return res::ResId::Ordinal(static_cast<std::uint16_t>(value));
}

// Handles are the entry's index plus one, so 0 stays "none".
std::optional<std::size_t> FindEntry(const res::ResFile& file, const res::ResId& name,
                                     const res::ResId& type) {
  const res::ResId n = Normalize(name), t = Normalize(type);
  for (std::size_t i = 0; i < file.size(); ++i) {
    const res::Entry& e = file.entry(i);
    // With duplicate entries, the first in file order wins.
    if (e.type.Matches(t) && e.name.Matches(n)) return i;
  }
  return std::nullopt;
}

// The pointer is into the map, so use it only while the caller still holds the lock.
const Module* FindModule(Registry& r, HMODULE module) {
  const auto it = r.modules.find(module);
  return it == r.modules.end() ? nullptr : &it->second;
}

}  // namespace

HMODULE RegisterModule(std::string name, std::span<const std::uint8_t> resBytes) {
  // Parsed before locking, so a failure here leaves the table untouched.
  res::ResFile file = res::ResFile::FromBytes(resBytes);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const HMODULE handle = r.nextModule++;
  r.modules.emplace(handle, Module{std::move(name), std::move(file)});
  return handle;
}

void UnregisterModule(HMODULE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.modules.erase(module);
  std::erase_if(r.icons, [&](const auto& icon) { return icon.second.first == module; });
}

std::string GetModuleName(HMODULE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const Module* m = FindModule(r, module);
  return m ? m->name : std::string();
}

HRSRC FindResource(HMODULE module, const res::ResId& name, const res::ResId& type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const Module* m = FindModule(r, module);
  if (!m) return 0;
  const auto index = FindEntry(m->file, name, type);
  return index ? static_cast<HRSRC>(*index + 1) : 0;
}

std::span<const std::uint8_t> LoadResource(HMODULE module, HRSRC resource) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const Module* m = FindModule(r, module);
  // 0 is FindResource's "not found", so its result can be passed in unchecked.
  if (!m || resource == 0 || resource > m->file.size()) return {};
  return m->file.DataView(static_cast<std::size_t>(resource - 1));
}

AnsiString LoadResString(HMODULE module, std::uint32_t id) {
  // Strings live in blocks of 16: block id/16+1 holds id%16 as its (id%16)th counted string.
  if (id / 16 + 1 > 0xFFFF) return {};
  // Id 100 is entry 4 of block 7. No lock is held here, as both calls take it themselves.
  const HRSRC block =
      FindResource(module, res::ResId::Ordinal(static_cast<std::uint16_t>(id / 16 + 1)),
                   res::ResId::Ordinal(RT_STRING));
  const std::span<const std::uint8_t> data = LoadResource(module, block);
  const auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(data[at] | data[at + 1] << 8);
  };
  std::size_t at = 0;
  for (std::uint32_t entry = 0;; ++entry) {
    if (at + 2 > data.size()) return {};
    const std::size_t length = word(at);
    at += 2;
    // The length counts 16-bit units; halving the bytes left avoids overflow from doubling it.
    if (length > (data.size() - at) / 2) return {};  // a block cut short: no string
    if (entry == id % 16) {
      std::u16string text(length, u'\0');
      for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char16_t>(word(at + 2 * k));
      return Utf16ToAnsi(text);
    }
    at += 2 * length;
  }
}

HICON LoadIcon(HMODULE module, const res::ResId& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const Module* m = FindModule(r, module);
  if (!m) return 0;
  // Calls FindEntry directly, since FindResource would lock the mutex again.
  const auto index = FindEntry(m->file, name, res::ResId::Ordinal(RT_GROUP_ICON));
  if (!index) return 0;
  // Asking again for the same icon returns the handle it already has.
  for (const auto& [handle, icon] : r.icons)
    if (icon == std::pair{module, *index}) return handle;
  const HICON handle = r.nextIcon++;
  r.icons.emplace(handle, std::pair{module, *index});
  return handle;
}

std::optional<IconResource> GetIconResource(HICON icon) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.icons.find(icon);
  if (it == r.icons.end()) return std::nullopt;
  const Module* m = FindModule(r, it->second.first);
  if (!m) return std::nullopt;
  return IconResource{it->second.first, m->file.entry(it->second.second).name,
                      m->file.DataView(it->second.second)};
}

}  // namespace rtl
