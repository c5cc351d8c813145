#include <clocale>
#include <cwctype>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Internal.h"
#include "rtl/CodePage.h"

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
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter;
  return std::nullopt;
}

fs::path Normalized(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  if (!abs.has_filename() && abs != abs.root_path()) abs = abs.parent_path();
  return abs;
}

// Case folding for file names: each UTF-16 unit upper-cased on its own, as the platform's own
// name comparison does, with the full Unicode tables of the C.UTF-8 locale.
std::u16string FoldCase(const std::string& utf8) {
  static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::u16string text(utf8.begin(), utf8.end());
    for (char16_t& c : text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
  }
  std::u16string text = rtl::Utf8ToUtf16(utf8);
  for (char16_t& c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (utf8Locale) {
      const wint_t up = towupper_l(static_cast<wint_t>(c), utf8Locale);
      if (up <= 0xFFFF) c = static_cast<char16_t>(up);
    } else if (c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  return text;
}

// The entry of `dir` whose name equals `name` but for case; the first in name order when
// several do.
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  const std::u16string wanted = FoldCase(name);
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string candidate = it->path().filename().string();
    if (FoldCase(candidate) == wanted && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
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
  if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
  if (windowsPath.size() < 3 || windowsPath[1] != ':' || !IsSeparator(windowsPath[2]))
    return std::nullopt;
  const auto root = DriveDirectory(windowsPath[0]);
  if (!root) return std::nullopt;

  // Split without taking a trail byte for a separator, then resolve "." and ".." by name, as
  // the platform does before it looks at the disk; ".." at the root stays at the root.
  std::vector<std::string> names;
  const std::string_view rest = windowsPath.substr(3);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size();) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      const std::string_view name = rest.substr(start, i - start);
      if (name == "..") {
        if (!names.empty()) names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(rtl::AnsiToUtf8(name));
      }
      start = ++i;
    } else {
      i += rtl::CharLength(rest, i);
    }
  }

  fs::path result = *root;
  bool missing = false;
  for (const std::string& name : names) {
    std::error_code ec;
    if (!missing && !fs::exists(fs::symlink_status(result / name, ec))) {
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

std::optional<AnsiString> ToWindowsPath(const fs::path& linuxPath) {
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
  if (!best) return std::nullopt;
  AnsiString result = std::string(1, *best) + ":\\";
  auto p = path.begin();
  for (std::size_t i = 0; i < bestDepth; ++i) ++p;
  bool first = true;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!first) result += '\\';
    result += rtl::Utf8ToAnsi(p->string());
    first = false;
  }
  return result;
}

namespace detail {

std::optional<fs::path> MapPath(std::string_view windowsPath) {
  auto path = ToLinuxPath(windowsPath);
  if (path) return path;
  if (windowsPath.size() >= 3 && DriveLetter(windowsPath[0]) && windowsPath[1] == ':' &&
      IsSeparator(windowsPath[2]) && windowsPath.find('\0') == std::string_view::npos)
    Fail(ERROR_PATH_NOT_FOUND, windowsPath,
         std::string("drive ") + windowsPath[0] + ": is not mapped; map it with --drive " +
             windowsPath[0] + ":=DIR");
  else
    Fail(ERROR_INVALID_NAME, windowsPath, "not an absolute path with a drive letter");
  return std::nullopt;
}

}  // namespace detail
}  // namespace win
