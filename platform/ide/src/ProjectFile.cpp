// What the IDE takes from an evaluated .dproj and .groupproj: main source, configuration,
// output folders, units and other files.
#include "ide/ProjectFile.h"

#include <algorithm>
#include <cctype>

#include "MsBuildCondition.h"
#include "MsBuildEvaluator.h"
#include "ide/Ide.h"
#include "rtl/CodePage.h"

namespace ide {

namespace {

// ASCII only, as Windows compares names in project files.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

using msbuild::EqualsNoCase;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Project files are UTF-8; the IDE's strings are code-page text. Most names are ASCII, which
// needs no conversion.
AnsiString FromUtf8(std::string_view utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return rtl::Utf8ToAnsi(utf8);
  return AnsiString(utf8);
}

bool HasExtension(std::string_view path, std::string_view ext) {
  return path.size() >= ext.size() && EqualsNoCase(path.substr(path.size() - ext.size()), ext);
}

const ProjectEnvironment& DefaultEnvironment() {
  static const ProjectEnvironment environment = IdeVariables('C', "User");
  return environment;
}

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

ProjectEnvironment IdeVariables(char drive, std::string_view user) {
  const std::string root =
      std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))) + ":\\";
  const std::string documents =
      root + "Documents and Settings\\" + std::string(user) + "\\My Documents\\RAD Studio\\";
  return {
      {"BDS", root + "Program Files\\CodeGear\\RAD Studio\\5.0"},
      {"BDSCOMMONDIR", root + "Documents and Settings\\All Users\\Documents\\RAD Studio\\5.0"},
      {"BDSUSERDIR", documents + "5.0"},
      {"BDSPROJECTSDIR", documents + "Projects"},
      {"MSBuildBinPath", root + "WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727"},
      {"MSBuildExtensionsPath", root + "Program Files\\MSBuild"},
  };
}

ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName) {
  struct NoFiles : ProjectFileAccess {
    bool Exists(const AnsiString&) const override { return false; }
    std::optional<std::string> Read(const AnsiString&, std::string* why) const override {
      if (why) *why = "no file access";
      return std::nullopt;
    }
  };
  return ParseProjectFile(xml, fileName, NoFiles(), DefaultEnvironment());
}

ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName,
                                 const ProjectFileAccess& files,
                                 const ProjectEnvironment& environment) {
  msbuild::Evaluation evaluation =
      msbuild::Evaluate(xml, fileName, &files, environment, "Delphi project");

  ProjectFileInfo info;
  AnsiString compileMainSource;  // the DelphiCompile item, used when the property is missing
  for (const msbuild::Item& item : evaluation.items) {
    const AnsiString path = FromUtf8(item.include);
    if (item.type == "DelphiCompile") {
      if (compileMainSource.empty()) compileMainSource = path;
    } else if (item.type == "DCCReference") {
      // Required packages (.dcp) and compiled units are references, not project files.
      if (HasExtension(path, ".dcp") || HasExtension(path, ".dcu") || HasExtension(path, ".bpl"))
        continue;
      info.units.push_back({path, FromUtf8(item.form)});
    } else if (item.type == "None") {
      info.otherFiles.push_back(path);
    }
  }

  for (auto& [name, value] : evaluation.properties)
    info.properties[name] = msbuild::Unescape(value);
  auto prop = [&](const char* name) {
    auto it = info.properties.find(name);
    return it == info.properties.end() ? AnsiString() : FromUtf8(Trim(it->second));
  };
  info.mainSource = prop("MainSource");
  if (info.mainSource.empty()) info.mainSource = compileMainSource;
  if (info.mainSource.empty()) throw Error(fileName + ": not a Delphi project (no MainSource)");
  // 2007 names the configuration "Configuration"; later versions "Config".
  info.configuration = prop("Configuration");
  if (info.configuration.empty()) info.configuration = prop("Config");
  info.platform = prop("Platform");
  info.exeOutput = prop("DCC_ExeOutput");
  info.bplOutput = prop("DCC_BplOutput");
  info.warnings = std::move(evaluation.warnings);
  return info;
}

std::vector<AnsiString> ParseGroupFile(std::string_view xml, const AnsiString& fileName) {
  std::vector<AnsiString> projects;
  const msbuild::Evaluation evaluation =
      msbuild::Evaluate(xml, fileName, nullptr, DefaultEnvironment(), "project group");
  for (const msbuild::Item& item : evaluation.items)
    if (item.type == "Projects") projects.push_back(FromUtf8(item.include));
  return projects;
}

// ---- Windows paths ----------------------------------------------------------------------

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Calls f with each part between separators, walking whole characters in a double-byte code
// page so a trail byte is never taken for a separator.
template <class F>
void ForEachComponent(std::string_view path, F&& f) {
  const bool dbcs = rtl::IsDoubleByteCodePage(rtl::GetACP());
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = dbcs ? rtl::CharLength(path, i) : 1;
    if (len == 1 && IsSeparator(path[i])) {
      f(path.substr(start, i - start));
      start = i + 1;
    }
    i += len;
  }
  f(path.substr(start));
}

// The root of a path ("C:\", "\\server\share\", "\" or "") and what follows it.
std::pair<AnsiString, std::string_view> SplitRoot(std::string_view path) {
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    AnsiString root(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    return {root + ":\\", path.substr(2)};
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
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
  if (!path.empty() && IsSeparator(path[0])) return {"\\", path.substr(1)};
  return {"", path};
}

}  // namespace

AnsiString FoldPath(std::string_view path) {
  std::pair<AnsiString, std::string_view> split = SplitRoot(path);
  const AnsiString root = std::move(split.first);
  const std::string_view rest = split.second;
  std::vector<std::string_view> kept;
  ForEachComponent(rest, [&](std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (root.empty()) {
        kept.push_back(part);  // a relative path may climb out of where it starts
      }
      return;
    }
    kept.push_back(part);
  });
  AnsiString out = root;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '\\';
    out.append(kept[i]);
  }
  return out;
}

bool IsPlainRelative(std::string_view path) {
  if (path.empty() || IsSeparator(path.front()) || IsSeparator(path.back())) return false;
  if (path.find('/') != std::string_view::npos || path.find(':') != std::string_view::npos)
    return false;
  if (path.front() == '.' || path.find("\\.") != std::string_view::npos) return false;
  if (path.find("\\\\") != std::string_view::npos) return false;
  // In a double-byte code page a trail byte can look like "\\"; let the full walk decide.
  for (char c : path)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

AnsiString ResolvePath(std::string_view folder, std::string_view path) {
  const AnsiString root = SplitRoot(path).first;
  if (root.size() > 1) return FoldPath(path);  // drive or network root
  if (root == "\\") return FoldPath(SplitRoot(folder).first + AnsiString(path.substr(1)));
  return FoldPath(AnsiString(folder) + "\\" + AnsiString(path));
}

bool SamePath(std::string_view a, std::string_view b) {
  return EqualsNoCase(FoldPath(a), FoldPath(b));
}

AnsiString RelativeTo(std::string_view folder, std::string_view path) {
  const AnsiString base = FoldPath(folder);
  const AnsiString full = FoldPath(path);
  const std::size_t n = base.size() + (base.ends_with('\\') ? 0 : 1);
  if (full.size() > n && EqualsNoCase(std::string_view(full).substr(0, base.size()), base) &&
      (base.ends_with('\\') || full[base.size()] == '\\'))
    return full.substr(n);
  return full;
}

}  // namespace ide
