#include "rtl/WindowsPath.h"

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"

namespace rtl {
namespace {

// The one walk of code-page text by characters, for every path and file-name function here:
// calls f(i, length) for each character in order, so that the trail byte of a double-byte
// character is never looked at on its own. Outside a double-byte code page every byte is a
// character.
template <class F>
void ForEachChar(std::string_view text, F&& f) {
  if (!IsDoubleByteCodePage(GetACP())) {
    for (std::size_t i = 0; i < text.size(); ++i) f(i, std::size_t{1});
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLength(text, i);
    f(i, len);
    i += len;
  }
}

// The start of the last single-byte character for which `is(c)` holds, and the start of the
// character before it.
struct Found {
  std::size_t pos = std::string_view::npos;
  std::size_t previous = std::string_view::npos;
};

template <class P>
Found FindLast(std::string_view text, P&& is) {
  // Where every byte is a character the last one is found from the end, as nearly every name
  // is asked for its extension or folder by the thousand when a project opens.
  if (!IsDoubleByteCodePage(GetACP())) {
    for (std::size_t i = text.size(); i-- > 0;)
      if (is(text[i])) return {i, i > 0 ? i - 1 : std::string_view::npos};
    return {};
  }
  Found found;
  std::size_t previous = std::string_view::npos;
  ForEachChar(text, [&](std::size_t i, std::size_t len) {
    if (len == 1 && is(text[i])) found = {i, previous};
    previous = i;
  });
  return found;
}

// Calls f with each part between path separators ("\" or "/").
template <class F>
void ForEachComponent(std::string_view path, F&& f) {
  std::size_t start = 0;
  ForEachChar(path, [&](std::size_t i, std::size_t len) {
    if (len == 1 && IsPathSeparator(path[i])) {
      f(path.substr(start, i - start));
      start = i + 1;
    }
  });
  f(path.substr(start));
}

// File-name parts take "\" and ":" as separators ("/" is no separator for them).
bool IsNameSeparator(char c) {
  return c == '\\' || c == ':';
}

// The last separator of a file name, or its last dot when that comes after every separator.
Found FindLastDotOrSeparator(std::string_view path) {
  return FindLast(path, [](char c) { return c == '.' || IsNameSeparator(c); });
}

bool IsDriveLetter(char c) {
  return AsciiUpper(c) != AsciiLower(c);
}

// The root of a path ("C:\", "\\server\share\", "\" or "") and what follows it.
std::pair<AnsiString, std::string_view> SplitRoot(std::string_view path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    return {AnsiString(1, AsciiUpper(path[0])) + ":\\", path.substr(2)};
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\ is the root of a network path.
    std::vector<std::string_view> parts;
    std::size_t consumed = 2;
    ForEachComponent(path.substr(2), [&](std::string_view part) {
      if (parts.size() < 2) {
        parts.push_back(part);
        consumed += part.size() + 1;
      }
    });
    AnsiString root = "\\\\";
    for (std::string_view part : parts) root.append(part).append("\\");
    if (parts.size() < 2) root.pop_back();
    return {root, consumed >= path.size() ? std::string_view() : path.substr(consumed)};
  }
  if (!path.empty() && IsPathSeparator(path[0])) return {"\\", path.substr(1)};
  return {"", path};
}

// True when text[pos] starts a character (or pos is the end): a prefix cut there splits none.
bool IsCharBoundary(std::string_view text, std::size_t pos) {
  bool split = false;
  ForEachChar(text,
              [&](std::size_t i, std::size_t len) { split = split || (i < pos && pos < i + len); });
  return !split;
}

// True when the last character of `text` is a separator (never the trail byte of a double-byte
// character).
bool EndsWithSeparator(std::string_view text) {
  const std::size_t last = FindLast(text, IsPathSeparator).pos;
  return last != std::string_view::npos && last + 1 == text.size();
}

}  // namespace

AnsiString IncludeTrailingPathDelimiter(std::string_view path) {
  return EndsWithSeparator(path) ? AnsiString(path) : AnsiString(path) + "\\";
}

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

PathParts SplitPath(std::string_view path) {
  auto [root, rest] = SplitRoot(path);
  PathParts parts{std::move(root), {}};
  std::vector<AnsiString>& kept = parts.names;
  ForEachComponent(rest, [&](std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (parts.root.empty()) {
        kept.emplace_back(part);  // a relative path may climb out of where it starts
      }
      return;
    }
    kept.emplace_back(part);
  });
  return parts;
}

AnsiString NormalizePath(std::string_view path) {
  const PathParts parts = SplitPath(path);
  AnsiString out = parts.root;
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    if (i) out += '\\';
    out += parts.names[i];
  }
  return out;
}

bool IsPlainRelative(std::string_view path) {
  if (path.empty() || IsPathSeparator(path.front()) || IsPathSeparator(path.back())) return false;
  if (path.find('/') != std::string_view::npos || path.find(':') != std::string_view::npos)
    return false;
  if (path.front() == '.' || path.find("\\.") != std::string_view::npos) return false;
  if (path.find("\\\\") != std::string_view::npos) return false;
  // In a double-byte code page a trail byte can look like "\"; let the full walk decide.
  for (char c : path)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

AnsiString ResolvePath(std::string_view folder, std::string_view path) {
  const AnsiString root = SplitRoot(path).first;
  if (root.size() > 1) return NormalizePath(path);  // drive or network root
  if (root == "\\") return NormalizePath(SplitRoot(folder).first + AnsiString(path.substr(1)));
  return NormalizePath(AnsiString(folder) + "\\" + AnsiString(path));
}

bool SamePath(std::string_view a, std::string_view b) {
  return SameFileName(NormalizePath(a), NormalizePath(b));
}

AnsiString RelativeTo(std::string_view folder, std::string_view path) {
  const AnsiString base = NormalizePath(folder);
  const AnsiString full = NormalizePath(path);
  const bool rootOnly = EndsWithSeparator(base);  // "C:\" or "\": no separator to skip
  const std::size_t n = base.size() + (rootOnly ? 0 : 1);
  if (full.size() > n && IsCharBoundary(full, base.size()) &&
      SameFileName(std::string_view(full).substr(0, base.size()), base) &&
      (rootOnly || full[base.size()] == '\\'))
    return full.substr(n);
  return full;
}

AnsiString RelativePath(std::string_view folder, std::string_view path) {
  const PathParts from = SplitPath(folder), to = SplitPath(path);
  if (from.root.size() < 2 || !SameFileName(from.root, to.root) || to.names.empty())
    return RelativeTo(folder, path);
  std::size_t common = 0;
  while (common < from.names.size() && common + 1 < to.names.size() &&
         SameFileName(from.names[common], to.names[common]))
    ++common;
  AnsiString out;
  for (std::size_t i = common; i < from.names.size(); ++i) out += "..\\";
  for (std::size_t i = common; i < to.names.size(); ++i) {
    out += to.names[i];
    if (i + 1 < to.names.size()) out += '\\';
  }
  return out;
}

bool IsPathInside(std::string_view path, std::string_view folder) {
  // Name by name, so a double-byte character is never split where a byte looks like "\".
  const PathParts f = SplitPath(folder), p = SplitPath(path);
  if (!SameFileName(f.root, p.root) || p.names.size() <= f.names.size()) return false;
  for (std::size_t i = 0; i < f.names.size(); ++i)
    if (!SameFileName(f.names[i], p.names[i])) return false;
  return true;
}

bool StaysInside(std::string_view relative) {
  const AnsiString normalized = NormalizePath(relative);
  return !normalized.empty() && !normalized.starts_with("..") && !normalized.starts_with('\\') &&
         !(normalized.size() > 1 && normalized[1] == ':');
}

AnsiString PathKey(std::string_view path) {
  return AnsiUpperCaseFileName(NormalizePath(path));
}

bool HasFileExt(std::string_view path, std::string_view ext) {
  return SameFileName(ExtractFileExt(path), ext);
}

AnsiString ExtractFileBaseName(std::string_view path) {
  const AnsiString name = ExtractFileName(path);
  return name.substr(0, name.size() - ExtractFileExt(name).size());
}

// ---- File-name parts (declared in SysUtils.h, where the add-in looks for them) -------------

std::size_t LastDelimiter(std::string_view delimiters, std::string_view path) {
  return FindLast(path, [&](char c) { return delimiters.find(c) != std::string_view::npos; }).pos;
}

AnsiString ExtractFileExt(std::string_view path) {
  const std::size_t i = FindLastDotOrSeparator(path).pos;
  if (i == std::string_view::npos || path[i] != '.') return {};
  return AnsiString(path.substr(i));
}

AnsiString ChangeFileExt(std::string_view path, std::string_view extension) {
  const std::size_t i = FindLastDotOrSeparator(path).pos;
  const std::size_t end = i != std::string_view::npos && path[i] == '.' ? i : path.size();
  return AnsiString(path.substr(0, end)) + AnsiString(extension);
}

AnsiString ExtractFileName(std::string_view path) {
  const std::size_t i = FindLast(path, IsNameSeparator).pos;
  return AnsiString(i == std::string_view::npos ? path : path.substr(i + 1));
}

AnsiString ExtractFilePath(std::string_view path) {
  const std::size_t i = FindLast(path, IsNameSeparator).pos;
  return AnsiString(i == std::string_view::npos ? std::string_view{} : path.substr(0, i + 1));
}

AnsiString ExtractFileDir(std::string_view path) {
  const Found d = FindLast(path, IsNameSeparator);
  if (d.pos == std::string_view::npos) return {};
  std::size_t end = d.pos + 1;
  // A backslash goes unless it is the root of the path ("\", "C:\", "\\").
  if (path[d.pos] == '\\' && d.previous != std::string_view::npos &&
      !(CharLength(path, d.previous) == 1 && IsNameSeparator(path[d.previous])))
    end = d.pos;
  return AnsiString(path.substr(0, end));
}

}  // namespace rtl
