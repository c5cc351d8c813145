// The project files of the IDEs before 2007 and the 2007 files written from them. The older
// IDEs wrote their text files in the system's code page, so .dof, .cfg, .bpg and the main source
// are read as they stand; the XML files are UTF-8.
#include "projects/OlderProjects.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "MsBuildEvaluator.h"
#include "projects/PascalScanner.h"
#include "projects/ProjectXml.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace projects {

using rtl::TrimSpace;

namespace {

// Calls f with each line, without its line break.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    if (line.ends_with('\r')) line.remove_suffix(1);
    f(line);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
}

std::string_view SkipBom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

pugi::xml_node BorlandRoot(const pugi::xml_document& doc, const AnsiString& fileName,
                           const char* what) {
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "BorlandProject") {
    throw Error({fileName}, std::string("not a ") + what + " (root element <" +
                                rtl::Utf8ToAnsi(root ? root.name() : "") +
                                "> instead of <BorlandProject>)");
  }
  return root;
}

// The last character is a "\\" (a double-byte character's trail byte that looks like one is
// not).
bool EndsWithBackslash(std::string_view line) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); i += rtl::CharLength(line, i)) last = i;
  return last != std::string_view::npos && last + 1 == line.size() && line[last] == '\\';
}

// Folders and file names: one the code page cannot hold refuses the file, rather than become
// another name with "?" in it (which the first save would write into the .dproj).
AnsiString FromUtf8(std::string_view utf8, const AnsiString& fileName) {
  rtl::Unholdable why;
  if (std::optional<AnsiString> held = rtl::Utf8ToAnsiName(TrimSpace(utf8), &why)) return *held;
  throw Error({fileName}, "the name " + rtl::Utf8ToAnsiShown(TrimSpace(utf8)) + ": " +
                              rtl::Describe(why, false));
}

// The folder options share their names between .bdsproj and .dof.
void SetDirectory(ImportedOptions& o, std::string_view name, AnsiString value) {
  if (rtl::SameText(name, "OutputDir")) {
    o.exeOutput = std::move(value);
  } else if (rtl::SameText(name, "UnitOutputDir")) {
    o.unitOutput = std::move(value);
  } else if (rtl::SameText(name, "PackageDLLOutputDir")) {
    o.bplOutput = std::move(value);
  } else if (rtl::SameText(name, "PackageDCPOutputDir")) {
    o.dcpOutput = std::move(value);
  } else if (rtl::SameText(name, "SearchPath")) {
    o.searchPath = std::move(value);
  } else if (rtl::SameText(name, "Conditionals")) {
    o.defines = std::move(value);
  }
}

// The words of a .cfg line: blanks separate them, double quotes keep blanks inside one and are
// dropped ("-E"C:\Program Files\bin"" is -EC:\Program Files\bin).
std::vector<std::string> CfgWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && rtl::IsAsciiSpace(c)) {
      if (any) words.push_back(std::move(word));
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(std::move(word));
  return words;
}

// The project a .bpg rule names: the IDE writes its path unquoted, blanks and all
// ("WebMapper.exe: Shape\1. Scanner\WebMapper.dpr"), so it runs to the first project file
// extension that ends a word; a rule without one names its first word.
std::string RuleProject(std::string_view prerequisites) {
  prerequisites = TrimSpace(prerequisites);
  if (!prerequisites.starts_with('"')) {
    for (std::size_t i = 0; i < prerequisites.size(); i += rtl::CharLength(prerequisites, i)) {
      if (prerequisites[i] != '.') continue;
      for (const std::string_view ext : {".dpr", ".dpk", ".dproj", ".bdsproj"}) {
        const std::size_t end = i + ext.size();
        if (end <= prerequisites.size() &&
            rtl::SameText(prerequisites.substr(i, ext.size()), ext) &&
            (end == prerequisites.size() || rtl::IsAsciiSpace(prerequisites[end])))
          return std::string(prerequisites.substr(0, end));
      }
    }
  }
  const std::vector<std::string> words = CfgWords(prerequisites);
  return words.empty() ? std::string() : words.front();
}

// ---- The main source's uses clause -------------------------------------------------------

// The main source's tokens, comments included, for the uses clause.
std::vector<PascalToken> Tokens(std::string_view text) {
  std::vector<PascalToken> tokens;
  PascalScanner scanner(text);
  for (PascalToken token = scanner.Next(); token.kind != PascalToken::End; token = scanner.Next())
    tokens.push_back(token);
  return tokens;
}

AnsiString Unquote(std::string_view s) {
  AnsiString out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return out;
}

// ---- Writing the 2007 files --------------------------------------------------------------

// With CR LF line ends, as the IDE writes its project files.
std::string Serialize(const pugi::xml_document& doc) {
  const std::string text =
      SaveProjectXml(doc, "  ", pugi::format_indent | pugi::format_no_declaration);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A value as a project file holds it: UTF-8, and "%" (in an item's name also ";", its list
// separator) escaped, since the evaluation reads %XX as the character XX. "$(Name)" stays a
// property reference, as the older IDEs took it.
std::string Escaped(const AnsiString& value, bool itemName = false) {
  std::string out;
  for (const char c : rtl::AnsiToUtf8(value)) {
    if (c == '%') {
      out += "%25";
    } else if (c == ';' && itemName) {
      out += "%3B";
    } else {
      out += c;
    }
  }
  return out;
}

void AddText(pugi::xml_node parent, const char* name, const AnsiString& value,
             const char* condition = nullptr) {
  pugi::xml_node node = parent.append_child(name);
  if (condition) node.append_attribute("Condition") = condition;
  node.text() = Escaped(value).c_str();
}

std::string NewGuid() {
  std::random_device random;
  unsigned v[4];
  for (unsigned& x : v) x = random();
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", v[0], v[1] >> 16,
                0x4000 | (v[1] & 0x0FFF), 0x8000 | (v[2] >> 18), v[2] & 0xFFFF, v[3]);
  return text;
}

const char* ProjectType(ProjectKind kind) {
  switch (kind) {
    case ProjectKind::Program:
      return "VCLApplication";
    case ProjectKind::Library:
      return "Library";
    case ProjectKind::Package:
      return "Package";
  }
  return "VCLApplication";
}

}  // namespace

ImportedOptions ParseBdsproj(std::string_view xml, const AnsiString& fileName) {
  const pugi::xml_document doc = msbuild::LoadXml(xml, fileName);
  const pugi::xml_node root = BorlandRoot(doc, fileName, "BDS 2006 project");
  const pugi::xml_node delphi = root.child("Delphi.Personality");
  if (!delphi) throw Error({fileName}, "not a Delphi project (no <Delphi.Personality>)");
  ImportedOptions o;
  for (const pugi::xml_node& dir : delphi.child("Directories").children("Directories"))
    SetDirectory(o, dir.attribute("Name").value(), FromUtf8(dir.child_value(), fileName));
  for (const pugi::xml_node& source : delphi.child("Source").children("Source"))
    if (rtl::SameText(source.attribute("Name").value(), "MainSource"))
      o.mainSource = FromUtf8(source.child_value(), fileName);
  return o;
}

ImportedOptions ParseDof(std::string_view ini) {
  ImportedOptions o;
  bool directories = false;
  ForEachLine(SkipBom(ini), [&](std::string_view line) {
    line = TrimSpace(line);
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      directories = close != std::string_view::npos &&
                    rtl::SameText(line.substr(1, close - 1), "Directories");
      return;
    }
    const std::size_t eq = line.find('=');
    if (!directories || eq == std::string_view::npos) return;
    SetDirectory(o, TrimSpace(line.substr(0, eq)), AnsiString(TrimSpace(line.substr(eq + 1))));
  });
  return o;
}

ImportedOptions ParseCfg(std::string_view text) {
  ImportedOptions o;
  ForEachLine(SkipBom(text), [&](std::string_view line) {
    for (const std::string& word : CfgWords(line)) {
      if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) continue;
      const std::string_view sw = std::string_view(word).substr(1);
      auto after = [&](std::size_t n) { return AnsiString(sw.substr(n)); };
      const char c = rtl::AsciiUpper(sw[0]);
      const char next = sw.size() > 1 ? rtl::AsciiUpper(sw[1]) : 0;
      // -$X are compiler switches; the later compilers' -N0/-NU name the unit folder and their
      // -NS, -NH, -NO and -NB (namespaces, headers, objects) are none of ours.
      if (c == 'E') {
        o.exeOutput = after(1);
      } else if (c == 'L' && next == 'E') {
        o.bplOutput = after(2);
      } else if (c == 'L' && next == 'N') {
        o.dcpOutput = after(2);
      } else if (c == 'N' && (next == '0' || next == 'U')) {
        o.unitOutput = after(2);
      } else if (c == 'N' && next != 'S' && next != 'H' && next != 'O' && next != 'B') {
        o.unitOutput = after(1);
      } else if (c == 'U') {
        o.searchPath = after(1);
      } else if (c == 'D') {
        o.defines = after(1);
      }
    }
  });
  return o;
}

std::vector<UnitReference> ParseUsesClause(std::string_view mainSource) {
  const std::vector<PascalToken> tokens = Tokens(SkipBom(mainSource));
  std::vector<UnitReference> units;
  auto isWord = [&](std::size_t i, std::string_view word) {
    return i < tokens.size() && tokens[i].kind == PascalToken::Identifier &&
           rtl::SameText(tokens[i].text, word);
  };
  auto isSymbol = [&](std::size_t i, std::string_view s) {
    return i < tokens.size() && tokens[i].kind == PascalToken::Symbol && tokens[i].text == s;
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (isWord(i, "begin")) break;
    if (!isWord(i, "uses") && !isWord(i, "contains")) continue;
    ++i;
    while (i < tokens.size() && !isSymbol(i, ";")) {
      if (tokens[i].kind != PascalToken::Identifier) {
        ++i;
        continue;
      }
      UnitReference unit;
      ++i;
      // A dotted unit name (Vcl.Forms) is one name.
      while (isSymbol(i, ".") && i + 1 < tokens.size() &&
             tokens[i + 1].kind == PascalToken::Identifier)
        i += 2;
      if (isWord(i, "in") && i + 1 < tokens.size() && tokens[i + 1].kind == PascalToken::String) {
        unit.path = Unquote(tokens[i + 1].text);
        i += 2;
      }
      // {frmMain} or {DataModule1: TDataModule} after a unit names its form.
      for (; i < tokens.size() && tokens[i].kind == PascalToken::Comment; ++i) {
        const std::string_view body = tokens[i].text;
        if (!unit.form.empty() || body.starts_with('$')) continue;
        unit.form = AnsiString(TrimSpace(body.substr(0, body.find(':'))));
      }
      if (!unit.path.empty()) units.push_back(std::move(unit));
      while (i < tokens.size() && !isSymbol(i, ",") && !isSymbol(i, ";")) ++i;
      if (isSymbol(i, ",")) ++i;
    }
  }
  return units;
}

std::string WriteProjectFile(const AnsiString& mainSource, ProjectKind kind,
                             const ImportedOptions& options,
                             const std::vector<UnitReference>& units) {
  pugi::xml_document doc;
  pugi::xml_node project = doc.append_child("Project");
  project.append_attribute("xmlns") = "http://schemas.microsoft.com/developer/msbuild/2003";

  pugi::xml_node base = project.append_child("PropertyGroup");
  base.append_child("ProjectGuid").text() = NewGuid().c_str();
  AddText(base, "Configuration", "Debug", " '$(Configuration)' == '' ");
  AddText(base, "Platform", "AnyCPU", " '$(Platform)' == '' ");
  AddText(base, "DCC_DCCCompiler", "DCC32");
  AddText(base, "MainSource", mainSource);

  for (const char* config : {"Release", "Debug"}) {
    pugi::xml_node group = project.append_child("PropertyGroup");
    const std::string condition =
        std::string(" '$(Configuration)|$(Platform)' == '") + config + "|AnyCPU' ";
    group.append_attribute("Condition") = condition.c_str();
    AddText(group, "Version", "7.0");
    const std::pair<const char*, const AnsiString*> values[] = {
        {"DCC_ExeOutput", &options.exeOutput},       {"DCC_DcuOutput", &options.unitOutput},
        {"DCC_BplOutput", &options.bplOutput},       {"DCC_DcpOutput", &options.dcpOutput},
        {"DCC_UnitSearchPath", &options.searchPath}, {"DCC_Define", &options.defines},
    };
    for (const auto& [name, value] : values)
      if (!value->empty()) AddText(group, name, *value);
  }

  pugi::xml_node extensions = project.append_child("ProjectExtensions");
  AddText(extensions, "Borland.Personality", "Delphi.Personality");
  AddText(extensions, "Borland.ProjectType", ProjectType(kind));
  pugi::xml_node source = extensions.append_child("BorlandProject")
                              .append_child("BorlandProject")
                              .append_child("Delphi.Personality")
                              .append_child("Source")
                              .append_child("Source");
  source.append_attribute("Name") = "MainSource";
  source.text() = rtl::AnsiToUtf8(mainSource).c_str();

  project.append_child("Import").append_attribute("Project") =
      "$(MSBuildBinPath)\\Borland.Delphi.Targets";
  pugi::xml_node items = project.append_child("ItemGroup");
  pugi::xml_node compile = items.append_child("DelphiCompile");
  compile.append_attribute("Include") = Escaped(mainSource, true).c_str();
  AddText(compile, "MainSource", "MainSource");
  for (const UnitReference& unit : units) {
    pugi::xml_node ref = items.append_child("DCCReference");
    ref.append_attribute("Include") = Escaped(unit.path, true).c_str();
    if (!unit.form.empty()) AddText(ref, "Form", unit.form);
  }
  return Serialize(doc);
}

GroupListing ParseBdsgroup(std::string_view xml, const AnsiString& fileName) {
  const pugi::xml_document doc = msbuild::LoadXml(xml, fileName);
  const pugi::xml_node root = BorlandRoot(doc, fileName, "BDS 2006 project group");
  GroupListing listing;
  // The list sits under the personality's node: <Default.Personality><Projects ...>.
  pugi::xml_node list;
  for (const pugi::xml_node& personality : root.children()) {
    if (pugi::xml_node projects = personality.child("Projects")) {
      list = projects;
      break;
    }
  }
  if (!list) throw Error({fileName}, "not a BDS 2006 project group (no <Projects> list)");
  const std::string_view active = list.attribute("ActiveProject").value();
  for (const pugi::xml_node& member : list.children("Projects")) {
    const std::string_view name = member.attribute("Name").value();
    // "Targets" lists the members' names for the build, not a project.
    if (rtl::SameText(name, "Targets")) continue;
    // A member the code page cannot hold is named, never opened under a name with "?" in it.
    rtl::Unholdable unholdable;
    const std::optional<AnsiString> held =
        rtl::Utf8ToAnsiName(TrimSpace(member.child_value()), &unholdable);
    if (!held) {
      listing.problems.push_back(fileName + ": the member " +
                                 rtl::Utf8ToAnsiShown(TrimSpace(member.child_value())) + ": " +
                                 rtl::Describe(unholdable, false));
      continue;
    }
    const AnsiString& path = *held;
    if (path.empty()) {
      listing.problems.push_back(fileName + ": member " + rtl::Utf8ToAnsi(name) +
                                 " names no project file");
      continue;
    }
    if (!active.empty() && rtl::SameText(name, active))
      listing.active = static_cast<int>(listing.projects.size());
    listing.projects.push_back(path);
  }
  return listing;
}

GroupListing ParseBpg(std::string_view text, const AnsiString& fileName) {
  // Continued lines joined and comments dropped first, as make reads the file.
  std::vector<std::string> lines;
  std::string pending;
  ForEachLine(SkipBom(text), [&](std::string_view line) {
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view trimmed = line;
    while (!trimmed.empty() && rtl::IsAsciiSpace(trimmed.back())) trimmed.remove_suffix(1);
    if (EndsWithBackslash(trimmed)) {
      pending.append(trimmed.substr(0, trimmed.size() - 1)).append(" ");
      return;
    }
    pending.append(line);
    lines.push_back(std::move(pending));
    pending.clear();
  });
  if (!pending.empty()) lines.push_back(std::move(pending));

  std::vector<std::string> names;
  bool haveProjects = false;
  std::map<std::string, std::string> rules;  // lower-case target -> its first prerequisite
  for (const std::string& line : lines) {
    if (line.empty() || rtl::IsAsciiSpace(line[0]) || line[0] == '!')
      continue;  // commands of a rule, directives
    const std::size_t eq = line.find('=');
    const std::size_t colon = line.find(':');
    if (eq != std::string::npos && (colon == std::string::npos || eq < colon)) {
      if (!rtl::SameText(TrimSpace(std::string_view(line).substr(0, eq)), "PROJECTS")) continue;
      haveProjects = true;
      names.clear();
      for (std::string& word : CfgWords(std::string_view(line).substr(eq + 1)))
        names.push_back(std::move(word));
    } else if (colon != std::string::npos) {
      // The first rule for a target stands, as make takes it.
      rules.emplace(rtl::LowerCase(TrimSpace(std::string_view(line).substr(0, colon))),
                    RuleProject(std::string_view(line).substr(colon + 1)));
    }
  }
  if (!haveProjects)
    throw Error({fileName}, "not a project group (no PROJECTS line naming its projects)");

  GroupListing listing;
  for (const std::string& name : names) {
    const auto rule = rules.find(rtl::LowerCase(name));
    if (rule == rules.end() || rule->second.empty()) {
      listing.problems.push_back(fileName + ": member " + name + " has no rule naming its project");
      continue;
    }
    listing.projects.push_back(rule->second);
  }
  return listing;
}

std::string WriteGroupFile(const std::vector<AnsiString>& projects) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Project");
  root.append_attribute("xmlns") = "http://schemas.microsoft.com/developer/msbuild/2003";
  pugi::xml_node guid = root.append_child("PropertyGroup").append_child("ProjectGuid");
  guid.text() = NewGuid().c_str();
  pugi::xml_node items = root.append_child("ItemGroup");
  for (const AnsiString& project : projects)
    items.append_child("Projects").append_attribute("Include") = Escaped(project, true).c_str();
  pugi::xml_node extensions = root.append_child("ProjectExtensions");
  AddText(extensions, "Borland.Personality", "Default.Personality");
  AddText(extensions, "Borland.ProjectType", "");
  extensions.append_child("BorlandProject")
      .append_child("BorlandProject")
      .append_child("Default.Personality");
  return Serialize(doc);
}

}  // namespace projects
