// Evaluation of .dproj and .groupproj files: just enough of MSBuild (property groups, item
// groups, simple equality conditions) to find what the IDE needs.
#include "ide/ProjectFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <map>

#include "ide/Ide.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"

namespace ide {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Property names are identifiers: ASCII letters fold.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return rtl::CompareText(a, b) < 0;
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
  const bool same = rtl::SameText(Expand(*lhs, props, true), Expand(*rhs, props, true));
  return same == equal;
}

std::string Text(const pugi::xml_node& node) {
  return std::string(Trim(node.child_value()));
}

// Project files are UTF-8; the IDE's strings are code-page text. Most names are ASCII, which
// needs no conversion.
AnsiString FromUtf8(std::string_view utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return rtl::Utf8ToAnsi(utf8);
  return AnsiString(utf8);
}

// Calls f with each name of an Include list ("a.pas;b.pas").
template <class F>
void ForEachItem(std::string_view include, F&& f) {
  while (!include.empty()) {
    const std::size_t semi = include.find(';');
    const std::string_view part = Trim(include.substr(0, semi));
    if (!part.empty()) f(part);
    if (semi == std::string_view::npos) break;
    include.remove_prefix(semi + 1);
  }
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
  return rtl::SameFileName(rtl::ExtractFileExt(path), ext);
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
      ForEachItem(element.attribute("Include").value(), [&](std::string_view file) {
        const AnsiString path = FromUtf8(file);
        if (item == "DelphiCompile") {
          if (compileMainSource.empty()) compileMainSource = path;
        } else if (item == "DCCReference") {
          // Required packages (.dcp) and compiled units are references, not project files.
          if (HasExtension(path, ".dcp") || HasExtension(path, ".dcu") ||
              HasExtension(path, ".bpl"))
            return;
          info.units.push_back({path, FromUtf8(Trim(element.child("Form").child_value()))});
        } else if (item == "None") {
          info.otherFiles.push_back(path);
        }
      });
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
      ForEachItem(item.attribute("Include").value(),
                  [&](std::string_view file) { projects.push_back(FromUtf8(file)); });
    }
  }
  return projects;
}

}  // namespace ide
