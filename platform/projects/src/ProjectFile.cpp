// What the IDE takes from an evaluated .dproj and .groupproj: main source, configuration,
// output folders, units and other files.
#include "projects/ProjectFile.h"

#include <memory>

#include "MsBuildEvaluator.h"
#include "projects/MsBuildCondition.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"

namespace projects {

using rtl::TrimSpace;

namespace {

const ProjectEnvironment& DefaultEnvironment() {
  static const ProjectEnvironment environment = IdeVariables('C', "User");
  return environment;
}

// The environment's table with its escapes undone, for the table this thread last saw: the
// projects of a group share one, and so share its unescaped copy too.
std::shared_ptr<const PropertyMap> UnescapedTable(const std::shared_ptr<const PropertyMap>& table) {
  thread_local std::shared_ptr<const PropertyMap> escaped, unescaped;
  if (!table) return nullptr;
  if (table != escaped) {
    auto copy = std::make_shared<PropertyMap>(*table);
    for (auto& [name, value] : *copy)
      if (value.find('%') != std::string::npos) value = msbuild::Unescape(value);
    unescaped = std::move(copy);
    escaped = table;  // held, so that no other table can come to have its address
  }
  return unescaped;
}

// A file name the project names, in the code page; one the code page cannot hold refuses the
// project rather than become another name with "?" in it.
AnsiString FileNameOf(std::string_view utf8, const AnsiString& fileName, const char* what) {
  rtl::Unholdable why;
  if (std::optional<AnsiString> name = rtl::Utf8ToAnsiName(utf8, &why)) return *name;
  throw Error({fileName}, std::string(what) + " " + rtl::Utf8ToAnsiShown(utf8) + ": " +
                              rtl::Describe(why, false));
}

}  // namespace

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
    if (item.type != "DelphiCompile" && item.type != "DCCReference" && item.type != "None")
      continue;
    const AnsiString path = FileNameOf(item.include, fileName,
                                       item.type == "DelphiCompile"  ? "the main source"
                                       : item.type == "DCCReference" ? "the unit"
                                                                     : "the file");
    if (item.type == "DelphiCompile") {
      if (compileMainSource.empty()) compileMainSource = path;
    } else if (item.type == "DCCReference") {
      // Required packages (.dcp) and compiled units are references, not project files.
      const AnsiString ext = rtl::ExtractFileExt(path);
      if (rtl::SameFileName(ext, ".dcp") || rtl::SameFileName(ext, ".dcu") ||
          rtl::SameFileName(ext, ".bpl"))
        continue;
      info.units.push_back({path, rtl::Utf8ToAnsi(item.form)});
    } else if (item.type == "None") {
      info.otherFiles.push_back(path);
    }
  }

  // The project's own layer is unescaped in place; the environment's shared table once for
  // every project evaluated with it.
  PropertyMap own = std::move(evaluation.properties.own());
  for (auto& [name, value] : own)
    if (value.find('%') != std::string::npos) value = msbuild::Unescape(value);
  info.properties =
      LayeredProperties(std::move(own), UnescapedTable(evaluation.properties.shared()));
  auto prop = [&](const char* name) {
    auto it = info.properties.find(name);
    return it == info.properties.end() ? AnsiString() : rtl::Utf8ToAnsi(TrimSpace(it->second));
  };
  // The properties that name files and folders.
  auto pathProp = [&](const char* name, const char* what) {
    auto it = info.properties.find(name);
    return it == info.properties.end() ? AnsiString()
                                       : FileNameOf(TrimSpace(it->second), fileName, what);
  };
  info.mainSource = pathProp("MainSource", "the main source");
  if (info.mainSource.empty()) info.mainSource = compileMainSource;
  if (info.mainSource.empty()) throw Error({fileName}, "not a Delphi project (no MainSource)");
  // 2007 names the configuration "Configuration"; later versions "Config".
  info.configuration = prop("Configuration");
  if (info.configuration.empty()) info.configuration = prop("Config");
  info.platform = prop("Platform");
  info.exeOutput = pathProp("DCC_ExeOutput", "the output folder");
  info.bplOutput = pathProp("DCC_BplOutput", "the package output folder");
  info.warnings = std::move(evaluation.warnings);
  return info;
}

std::vector<AnsiString> ParseGroupFile(std::string_view xml, const AnsiString& fileName,
                                       std::vector<std::string>* problems) {
  std::vector<AnsiString> projects;
  const msbuild::Evaluation evaluation =
      msbuild::Evaluate(xml, fileName, nullptr, DefaultEnvironment(), "project group");
  for (const msbuild::Item& item : evaluation.items) {
    if (item.type != "Projects") continue;
    try {
      projects.push_back(FileNameOf(item.include, fileName, "the member"));
    } catch (const Error& e) {
      if (!problems) throw;
      problems->push_back(e.what());
    }
  }
  return projects;
}

}  // namespace projects
