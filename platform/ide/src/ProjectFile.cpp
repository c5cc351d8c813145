// Evaluation of .dproj and .groupproj files: just enough of MSBuild (property groups, item
// groups, simple equality conditions) to find what the IDE needs.
#include "ide/ProjectFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <map>

#include "ide/Ide.h"
#include "rtl/CodePage.h"

namespace ide {

namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
  }
};
using Properties = std::map<std::string, std::string, NoCaseLess>;

// $(Name) replaced by the property's value; unknown names become "" in conditions (as MSBuild
// does) but stay as written in values, where they usually name the build machine's folders.
std::string Expand(std::string_view text, const Properties& props, bool unknownAsEmpty) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
      const std::size_t close = text.find(')', i + 2);
      if (close != std::string_view::npos) {
        const std::string name(text.substr(i + 2, close - i - 2));
        if (auto it = props.find(name); it != props.end()) {
          out += it->second;
        } else if (!unknownAsEmpty) {
          out.append(text.substr(i, close - i + 1));
        }
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// One side of a comparison: a quoted string (the usual form) or a bare word.
std::optional<std::string> Operand(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
    return std::string(s.substr(1, s.size() - 2));
  if (s.empty() || s.find_first_of("'()") != std::string_view::npos) return std::nullopt;
  return std::string(s);
}

// The conditions the IDE writes: 'a' == 'b' and 'a' != 'b'. Anything more complex is taken as
// false, so a group the stand-in cannot evaluate never overrides one it can.
bool ConditionHolds(std::string_view condition, const Properties& props) {
  condition = Trim(condition);
  if (condition.empty()) return true;
  bool equal = true;
  std::size_t op = condition.find("==");
  if (op == std::string_view::npos) {
    op = condition.find("!=");
    equal = false;
  }
  if (op == std::string_view::npos) return false;
  auto lhs = Operand(condition.substr(0, op));
  auto rhs = Operand(condition.substr(op + 2));
  if (!lhs || !rhs) return false;
  const bool same = EqualsNoCase(Expand(*lhs, props, true), Expand(*rhs, props, true));
  return same == equal;
}

std::string Text(const pugi::xml_node& node) {
  return std::string(Trim(node.child_value()));
}

std::vector<std::string> SplitItems(std::string_view include) {
  std::vector<std::string> out;
  while (!include.empty()) {
    const std::size_t semi = include.find(';');
    const std::string_view part = Trim(include.substr(0, semi));
    if (!part.empty()) out.emplace_back(part);
    if (semi == std::string_view::npos) break;
    include.remove_prefix(semi + 1);
  }
  return out;
}

pugi::xml_document ParseXml(std::string_view xml, const AnsiString& fileName) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
  if (!result) {
    throw Error(fileName + ": XML error at offset " + std::to_string(result.offset) + ": " +
                result.description());
  }
  return doc;
}

pugi::xml_node ProjectRoot(const pugi::xml_document& doc, const AnsiString& fileName,
                           const char* what) {
  const pugi::xml_node root = doc.document_element();
  if (!root) throw Error(fileName + ": not a " + what + " (no root element)");
  if (std::string_view(root.name()) != "Project") {
    throw Error(fileName + ": not a " + what + " (root element <" + rtl::Utf8ToAnsi(root.name()) +
                "> instead of <Project>)");
  }
  return root;
}

bool HasExtension(std::string_view path, std::string_view ext) {
  return path.size() >= ext.size() && EqualsNoCase(path.substr(path.size() - ext.size()), ext);
}

}  // namespace

ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName) {
  const pugi::xml_document doc = ParseXml(xml, fileName);
  const pugi::xml_node root = ProjectRoot(doc, fileName, "Delphi project");

  Properties props;
  ProjectFileInfo info;
  std::string compileMainSource;  // the DelphiCompile item, used when the property is missing
  for (const pugi::xml_node& group : root.children()) {
    const std::string_view kind = group.name();
    if (kind != "PropertyGroup" && kind != "ItemGroup") continue;
    if (!ConditionHolds(group.attribute("Condition").value(), props)) continue;
    for (const pugi::xml_node& element : group.children()) {
      if (element.type() != pugi::node_element) continue;
      if (!ConditionHolds(element.attribute("Condition").value(), props)) continue;
      if (kind == "PropertyGroup") {
        props[element.name()] = Expand(Text(element), props, false);
        continue;
      }
      const std::string_view item = element.name();
      for (const std::string& file : SplitItems(element.attribute("Include").value())) {
        const AnsiString path = rtl::Utf8ToAnsi(file);
        if (item == "DelphiCompile") {
          if (compileMainSource.empty()) compileMainSource = path;
        } else if (item == "DCCReference") {
          // Required packages (.dcp) and compiled units are references, not project files.
          if (HasExtension(path, ".dcp") || HasExtension(path, ".dcu") ||
              HasExtension(path, ".bpl"))
            continue;
          info.units.push_back({path, rtl::Utf8ToAnsi(Text(element.child("Form")))});
        } else if (item == "None") {
          info.otherFiles.push_back(path);
        }
      }
    }
  }

  auto prop = [&](const char* name) {
    auto it = props.find(name);
    return it == props.end() ? AnsiString() : rtl::Utf8ToAnsi(it->second);
  };
  info.mainSource = prop("MainSource");
  if (info.mainSource.empty()) info.mainSource = compileMainSource;
  if (info.mainSource.empty()) throw Error(fileName + ": not a Delphi project (no MainSource)");
  info.configuration = prop("Configuration");
  info.platform = prop("Platform");
  info.exeOutput = prop("DCC_ExeOutput");
  info.bplOutput = prop("DCC_BplOutput");
  return info;
}

std::vector<AnsiString> ParseGroupFile(std::string_view xml, const AnsiString& fileName) {
  const pugi::xml_document doc = ParseXml(xml, fileName);
  const pugi::xml_node root = ProjectRoot(doc, fileName, "project group");
  std::vector<AnsiString> projects;
  Properties none;
  for (const pugi::xml_node& group : root.children("ItemGroup")) {
    if (!ConditionHolds(group.attribute("Condition").value(), none)) continue;
    for (const pugi::xml_node& item : group.children("Projects")) {
      for (const std::string& file : SplitItems(item.attribute("Include").value()))
        projects.push_back(rtl::Utf8ToAnsi(file));
    }
  }
  return projects;
}

// ---- Windows paths ----------------------------------------------------------------------

namespace {

struct SplitPath {
  AnsiString root;  // "C:\", "\\server\share\", "\" or ""
  std::vector<AnsiString> parts;
};

// Splits on "\" and "/" a character at a time, so a trail byte of a double-byte character is
// never taken for a separator.
std::vector<AnsiString> Components(std::string_view path) {
  std::vector<AnsiString> parts;
  AnsiString current;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = rtl::CharLength(path, i);
    if (len == 1 && (path[i] == '\\' || path[i] == '/')) {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current.append(path.substr(i, len));
    }
    i += len;
  }
  parts.push_back(std::move(current));
  return parts;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

SplitPath Split(std::string_view path) {
  SplitPath out;
  std::string_view rest = path;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    out.root =
        AnsiString(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":\\";
    rest = path.substr(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\ is the root of a network path.
    std::vector<AnsiString> parts = Components(path.substr(2));
    out.root = "\\\\" + (parts.size() > 0 ? parts[0] : "") + "\\" +
               (parts.size() > 1 ? parts[1] + "\\" : "");
    parts.erase(parts.begin(), parts.begin() + std::min<std::size_t>(2, parts.size()));
    out.parts = std::move(parts);
    return out;
  } else if (!path.empty() && IsSeparator(path[0])) {
    out.root = "\\";
  }
  out.parts = Components(rest);
  return out;
}

}  // namespace

AnsiString FoldPath(std::string_view path) {
  SplitPath split = Split(path);
  std::vector<AnsiString> kept;
  for (AnsiString& part : split.parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (split.root.empty()) {
        kept.push_back(part);  // a relative path may climb out of where it starts
      }
      continue;
    }
    kept.push_back(std::move(part));
  }
  AnsiString out = split.root;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '\\';
    out += kept[i];
  }
  return out;
}

AnsiString ResolvePath(std::string_view folder, std::string_view path) {
  const SplitPath split = Split(path);
  if (split.root.size() > 1) return FoldPath(path);  // drive or network root
  if (split.root == "\\") return FoldPath(Split(folder).root + AnsiString(path.substr(1)));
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
