#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Internal.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"

namespace win {
namespace fs = std::filesystem;
namespace {

struct Drives {
  std::mutex mutex;
  std::map<char, fs::path> map{{'Z', fs::path("/")}};
};

Drives& drives() {
  static Drives d;
  return d;
}

std::optional<char> DriveLetter(char letter) {
  const char upper = rtl::AsciiUpper(letter);
  if (upper >= 'A' && upper <= 'Z') return upper;
  return std::nullopt;
}

// "C:\..." or "C:/...": a drive letter, a colon and a separator.
bool IsDrivePath(std::string_view path) {
  return path.size() >= 3 && DriveLetter(path[0]) && path[1] == ':' &&
         rtl::IsPathSeparator(path[2]);
}

// A UTF-8 name in the code page, or std::nullopt with *why saying which character it lacks.
std::optional<AnsiString> AnsiName(std::string_view utf8, std::string* why) {
  rtl::Unholdable unholdable;
  std::optional<AnsiString> name = rtl::Utf8ToAnsiName(utf8, &unholdable);
  if (!name && why) *why = rtl::Describe(unholdable, true);
  return name;
}

fs::path Normalized(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  if (!abs.has_filename() && abs != abs.root_path()) abs = abs.parent_path();
  return abs;
}

// The entry of `dir` whose name equals `name` but for case; the first in name order when
// several do. Within a FolderListingScope the folder is listed once for all its lookups.
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name) {
  if (detail::KeepingListings()) {
    const detail::FolderListing* listing = detail::KeptListing(dir.native());
    if (!listing) return std::nullopt;
    return listing->MatchIgnoringCase(name);
  }
  const std::optional<std::vector<std::string>> names = detail::ListFolder(dir.native());
  if (!names) return std::nullopt;
  const std::u16string wanted = detail::FoldCase(name);
  std::optional<std::string> best;
  for (const std::string& candidate : *names)
    if ((!best || candidate < *best) && detail::FoldCase(candidate) == wanted) best = candidate;
  return best;
}

// Whether `name` is an entry of `dir` under that exact name, as an lstat would say (a dangling
// link is an entry); from the folder's listing when this scope has listed it.
bool EntryThere(const fs::path& dir, const std::string& name) {
  if (const detail::FolderListing* listing = detail::ListedAlready(dir.native()))
    return listing->Has(name);
  std::error_code ec;
  return fs::exists(fs::symlink_status(dir / name, ec));
}

// A Windows path spelled out on Linux: its drive's folder, its names in UTF-8 ("." and ".."
// resolved by name, as the platform does before it looks at the disk; ".." at the root stays at
// the root), and the Linux path they make when each is spelled as on disk.
struct Spelled {
  fs::path root;
  std::vector<std::string> names;
  std::string exact;
  std::size_t lastSlash = 0;  // in `exact`, before the last name
};

std::optional<Spelled> Spell(std::string_view windowsPath) {
  if (windowsPath.find('\0') != std::string_view::npos || !IsDrivePath(windowsPath))
    return std::nullopt;
  std::optional<fs::path> root = DriveDirectory(windowsPath[0]);
  if (!root) return std::nullopt;
  Spelled s;
  s.root = std::move(*root);
  for (const AnsiString& name : rtl::SplitPath(windowsPath).names)
    s.names.push_back(rtl::AnsiToUtf8(name));
  // Joined as text, as `/=` joins a relative name, and parsed once: appending to a path parses
  // it again for each name.
  s.exact = s.root.native();
  for (const std::string& name : s.names) {
    if (!s.exact.empty() && s.exact.back() != '/') s.exact += '/';
    s.lastSlash = s.exact.size() - 1;
    s.exact += name;
  }
  return s;
}

// The folder part of a spelled path, as the walk below would have built it.
std::string ParentOf(const Spelled& s) {
  return s.lastSlash == 0 ? std::string("/") : s.exact.substr(0, s.lastSlash);
}

// The last name looked up in its folder's listing: exactly, else ignoring case, else missing.
fs::path FromListing(const Spelled& s, const detail::FolderListing& listing, detail::Mapped& how) {
  const std::string& last = s.names.back();
  if (listing.Has(last)) return fs::path(s.exact);
  if (std::optional<std::string> match = listing.MatchIgnoringCase(last))
    return fs::path(s.exact.substr(0, s.lastSlash + 1) + *match);
  how = detail::Mapped::Missing;
  return fs::path(s.exact);
}

std::optional<fs::path> Resolve(std::string_view windowsPath, detail::Mapped& how) {
  how = detail::Mapped::Unknown;
  std::optional<Spelled> spelled = Spell(windowsPath);
  if (!spelled) return std::nullopt;
  Spelled& s = *spelled;
  if (s.names.empty()) return s.root;

  // A folder this scope has listed answers for its entries without a look at the disk.
  bool known = false;
  const std::string parent = detail::KeepingListings() ? ParentOf(s) : std::string();
  if (detail::KeepingListings()) {
    if (const detail::FolderListing* listing = detail::ListedAlready(parent, &known))
      return FromListing(s, *listing, how);
  }

  // A path spelled as it is on disk (nearly every path the IDE asks for) is found by one lookup
  // of the whole path: every folder on the way then exists under the name given, so the walk
  // below, name by name, would keep each name as it is.
  std::error_code exactError;
  if (fs::exists(fs::symlink_status(fs::path(s.exact), exactError))) return fs::path(s.exact);

  // In a scope, the folder listed by its exact name: when it is there, only the last name is
  // left to find, and the listing answers the folder's other names too.
  if (detail::KeepingListings() && !known) {
    if (const detail::FolderListing* listing = detail::KeptListing(parent))
      return FromListing(s, *listing, how);
  }

  fs::path result = s.root;
  bool missing = false;
  for (const std::string& name : s.names) {
    if (!missing && !EntryThere(result, name)) {
      if (auto match = FindIgnoringCase(result, name)) {
        result /= *match;
        continue;
      }
      missing = true;
    }
    result /= name;
  }
  return result;
}

}  // namespace

void MapDrive(char letter, const fs::path& directory) {
  const auto l = DriveLetter(letter);
  if (!l) throw std::invalid_argument(std::string("not a drive letter: '") + letter + "'");
  Drives& d = drives();
  std::lock_guard lock(d.mutex);
  d.map[*l] = Normalized(directory);
}

void UnmapDrive(char letter) {
  const auto l = DriveLetter(letter);
  if (!l) return;
  Drives& d = drives();
  std::lock_guard lock(d.mutex);
  d.map.erase(*l);
}

void ResetDrives() {
  Drives& d = drives();
  std::lock_guard lock(d.mutex);
  d.map = {{'Z', fs::path("/")}};
}

std::optional<fs::path> DriveDirectory(char letter) {
  const auto l = DriveLetter(letter);
  if (!l) return std::nullopt;
  Drives& d = drives();
  std::lock_guard lock(d.mutex);
  const auto it = d.map.find(*l);
  if (it == d.map.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> ToLinuxPath(std::string_view windowsPath) {
  detail::Mapped how;
  return Resolve(windowsPath, how);
}

std::optional<AnsiString> ToWindowsPath(const fs::path& linuxPath, std::string* why) {
  const fs::path path = Normalized(linuxPath);
  std::optional<char> best;
  std::size_t bestDepth = 0;
  fs::path bestRoot;
  {
    Drives& d = drives();
    std::lock_guard lock(d.mutex);
    for (const auto& [letter, dir] : d.map) {
      auto p = path.begin();
      std::size_t depth = 0;
      bool inside = true;
      for (const auto& part : dir) {
        if (p == path.end() || *p != part) {
          inside = false;
          break;
        }
        ++p;
        ++depth;
      }
      if (inside && (!best || depth > bestDepth)) {
        best = letter;
        bestDepth = depth;
        bestRoot = dir;
      }
    }
  }
  if (!best) {
    if (why) *why = "no drive maps a folder that holds it";
    return std::nullopt;
  }
  AnsiString result = std::string(1, *best) + ":\\";
  auto p = path.begin();
  for (std::size_t i = 0; i < bestDepth; ++i) ++p;
  bool first = true;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!first) result += '\\';
    const std::optional<AnsiString> name = AnsiName(p->string(), why);
    if (!name) return std::nullopt;
    result += *name;
    first = false;
  }
  return result;
}

namespace {

// Why the file the user named cannot be opened as one, or std::nullopt when it can.
std::optional<std::string> NotReadableFile(const fs::path& linux) {
  std::error_code ec;
  const auto status = fs::status(linux, ec);
  if (ec || !fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "is a folder, not a file";
  // Opening a pipe would wait for a writer for ever; a device is no project either.
  if (!fs::is_regular_file(status)) return "not a regular file";
  std::ifstream in(linux, std::ios::binary);
  if (!in) return std::string("cannot be read (") + std::strerror(errno) + ")";
  return std::nullopt;
}

}  // namespace

std::optional<AnsiString> UserFileToWindows(std::string_view utf8, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<AnsiString> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (IsDrivePath(utf8)) {
    // Typed in UTF-8; the Windows path is code-page text. Forward slashes are the user's
    // shorthand.
    const std::optional<AnsiString> ansi = AnsiName(utf8, why);
    if (!ansi) return std::nullopt;
    const AnsiString windows = rtl::NormalizePath(*ansi);
    const std::optional<fs::path> linux = ToLinuxPath(windows);
    if (!linux) return fail("drive " + std::string(utf8.substr(0, 2)) + " is not mapped");
    if (auto reason = NotReadableFile(*linux)) return fail(std::move(*reason));
    return windows;
  }
  const fs::path given{std::string(utf8)};
  std::error_code ec;
  fs::path linux = fs::weakly_canonical(fs::absolute(given), ec);
  if (ec) linux = fs::absolute(given).lexically_normal();
  if (auto reason = NotReadableFile(linux)) return fail(std::move(*reason));
  return ToWindowsPath(linux, why);
}

namespace detail {

std::optional<std::string> ExactLinuxPath(std::string_view windowsPath) {
  std::optional<Spelled> s = Spell(windowsPath);
  if (!s) return std::nullopt;
  return std::move(s->exact);
}

std::optional<fs::path> MapPath(std::string_view windowsPath) {
  Mapped how;
  return MapPath(windowsPath, how);
}

std::optional<fs::path> MapPath(std::string_view windowsPath, Mapped& how) {
  auto path = Resolve(windowsPath, how);
  if (path) return path;
  if (IsDrivePath(windowsPath) && windowsPath.find('\0') == std::string_view::npos)
    Fail(ERROR_PATH_NOT_FOUND, windowsPath,
         std::string("drive ") + windowsPath[0] + ": is not mapped; map it with --drive " +
             windowsPath[0] + ":=DIR");
  else
    Fail(ERROR_INVALID_NAME, windowsPath, "not an absolute path with a drive letter");
  return std::nullopt;
}

}  // namespace detail
}  // namespace win
