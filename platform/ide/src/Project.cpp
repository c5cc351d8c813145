// An open project: read from disk through the Windows layer, and what it holds. Its save is in
// ProjectSave.cpp.
#include "ide/Project.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>

#include "KnownFile.h"
#include "ProjectEnvironment.h"
#include "ProjectSource.h"
#include "ProjectState.h"
#include "ide/Error.h"
#include "projects/ProjectXml.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace ide {

namespace {

std::unique_ptr<Resources> LoadResources(const AnsiString& fileName, std::string* warning) {
  const std::optional<std::filesystem::path> path = win::ToLinuxPath(fileName);
  if (!path) {
    if (warning) *warning = fileName + ": cannot be read (not a path on a mapped drive)";
    return nullptr;
  }
  auto r = std::make_unique<Resources>();
  r->fileName = fileName;
  try {
    r->file = res::ResFile::Open(*path);
  } catch (const std::runtime_error& e) {  // res::FormatError, res::IoError
    // The reader names the Linux path; the user knows the file by its Windows name.
    std::string_view why = e.what();
    const std::string prefix = path->string() + ": ";
    if (why.starts_with(prefix)) why.remove_prefix(prefix.size());
    if (warning) *warning = fileName + ": " + std::string(why);
    return nullptr;
  }
  return r;
}

}  // namespace

pugi::xml_document& Project::Impl::Doc() {
  if (!doc) {
    doc = std::make_unique<pugi::xml_document>();
    const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                             pugi::parse_ws_pcdata | pugi::parse_doctype;
    // The text parsed when the project was opened, so this cannot fail.
    doc->load_buffer(dproj.bytes.data(), dproj.bytes.size(), options);
  }
  return *doc;
}

std::string Project::Impl::SerializeDoc() {
  unsigned flags = pugi::format_raw | pugi::format_no_declaration;
  if (dprojBom) flags |= pugi::format_write_bom;
  return projects::SaveProjectXml(Doc(), "", flags);
}

// Adds an item after the last one of the same kind (or at the end of the first item group),
// keeping the file's indentation.
pugi::xml_node Project::Impl::AddItem(const char* kind, const AnsiString& include) {
  pugi::xml_node root = Doc().document_element();
  pugi::xml_node after;
  for (pugi::xml_node group : root.children("ItemGroup")) {
    for (pugi::xml_node item : group.children(kind)) after = item;
  }
  if (!after) {
    for (pugi::xml_node group : root.children("ItemGroup")) {
      for (pugi::xml_node item : group.children()) {
        if (item.type() == pugi::node_element) after = item;
      }
      if (after) break;
    }
  }
  pugi::xml_node node;
  if (after) {
    pugi::xml_node group = after.parent();
    const pugi::xml_node ws = after.previous_sibling();
    node = group.insert_child_after(kind, after);
    if (ws.type() == pugi::node_pcdata) group.insert_copy_after(ws, after);
  } else {
    node = root.append_child("ItemGroup").append_child(kind);
  }
  node.append_attribute("Include") = rtl::AnsiToUtf8(include).c_str();
  return node;
}

// Item paths in the .dproj rewritten for a project file in another folder.
void Project::Impl::RebaseItems(const AnsiString& newFolder, const AnsiString& newMainSource) {
  pugi::xml_node root = Doc().document_element();
  for (pugi::xml_node group : root.children("PropertyGroup")) {
    if (pugi::xml_node ms = group.child("MainSource"))
      ms.text() = rtl::AnsiToUtf8(newMainSource).c_str();
  }
  for (pugi::xml_node group : root.children("ItemGroup")) {
    for (pugi::xml_node item : group.children()) {
      pugi::xml_attribute include = item.attribute("Include");
      if (!include) continue;
      // One the code page cannot hold is no path of the project's (those refuse it at open).
      const std::optional<AnsiString> held = rtl::Utf8ToAnsiName(include.value());
      if (!held) continue;
      const AnsiString& path = *held;
      if (std::string_view(item.name()) == "DelphiCompile") {
        include = rtl::AnsiToUtf8(newMainSource).c_str();
      } else if (!rtl::StaysInside(path)) {
        const AnsiString full = rtl::ResolvePath(Folder(), path);
        include = rtl::AnsiToUtf8(rtl::RelativeTo(newFolder, full)).c_str();
      }
    }
  }
}

Project::Project() : impl_(std::make_unique<Impl>()) {}
Project::~Project() = default;

std::shared_ptr<Project> Project::Open(const AnsiString& fileName,
                                       std::vector<std::string>* warnings) try {
  std::shared_ptr<Project> project(new Project());
  Impl& p = *project->impl_;
  ProjectSource source = LocateProject(fileName);
  p.fileName = std::move(source.fileName);
  p.importedFrom = std::move(source.importedFrom);
  if (p.importedFrom.empty()) {
    p.dproj = ReadKnownFile(p.fileName, p.fileName);
    CheckLooksLikeXml(p.dproj.bytes, p.fileName);
  } else {
    // An imported project's .dproj is not on disk yet: the first save writes it.
    p.dproj.bytes = std::move(source.text);
    p.dprojModified = true;
  }
  p.dprojBom = p.dproj.bytes.starts_with("\xEF\xBB\xBF");
  p.info = projects::ParseProjectFile(p.dproj.bytes, p.fileName, WindowsProjectFiles(),
                                      CurrentProjectEnvironment());
  if (warnings) warnings->insert(warnings->end(), p.info.warnings.begin(), p.info.warnings.end());
  if (const auto common = p.info.properties.find("BDSCOMMONDIR"); common != p.info.properties.end())
    p.commonDir = common->second;
  p.info.properties = {};

  const AnsiString mainPath = p.MainSourcePath();
  const AnsiString mainWhat = p.fileName + ": main source " + mainPath;
  try {
    p.mainSource = ReadKnownFile(mainPath, mainWhat);
  } catch (const Error&) {
    // Whether it is there at all, asked only when it cannot be read: one look less for each
    // project of a group.
    if (!win::FileExists(mainPath)) throw Error(mainWhat + " not found");
    throw;
  }
  std::optional<MainSourceInfo> main = projects::ParseMainSource(p.mainSource.bytes, mainPath);
  if (!main) {
    throw Error(p.fileName + ": main source " + mainPath + " is not a program, library or package");
  }
  p.main = std::move(*main);
  if (warnings) warnings->insert(warnings->end(), p.main.warnings.begin(), p.main.warnings.end());

  const AnsiString resPath = rtl::ChangeFileExt(p.fileName, ".res");
  // A .res that cannot be looked at (a failing disk, a denied right) is not a project without
  // one: it is refused as one that cannot be read, and never written over.
  const bool resThere = win::FileExists(resPath);
  if (!resThere && !win::LastErrorIsAbsence()) {
    std::string warning = win::LastErrorMessage();
    if (warning.ends_with('.')) warning.pop_back();
    if (warnings) warnings->push_back(warning + "; the project opens without its resources");
    p.resourceRefusal = std::move(warning);
  } else if (resThere) {
    std::string warning;
    p.resources = LoadResources(resPath, &warning);
    if (!p.resources) {
      if (warnings) warnings->push_back(warning + "; the project opens without its resources");
      p.resourceRefusal = std::move(warning);
    }
  }
  return project;
} catch (const projects::Error& e) {
  // The IDE says what a file holds wrong as its own fault, as it says any other.
  throw Error(e.what());
}

const AnsiString& Project::FileName() const {
  return impl_->fileName;
}
AnsiString Project::Folder() const {
  return impl_->Folder();
}
ProjectKind Project::Kind() const {
  return impl_->main.kind;
}
const AnsiString& Project::ImportedFrom() const {
  return impl_->importedFrom;
}
const AnsiString& Project::Configuration() const {
  return impl_->info.configuration;
}
AnsiString Project::MainSourceFile() const {
  return impl_->MainSourcePath();
}
const std::vector<UnitReference>& Project::Units() const {
  return impl_->info.units;
}

AnsiString Project::TargetName() const {
  const Impl& p = *impl_;
  const bool package = p.main.kind == ProjectKind::Package;
  // A package goes to its package output folder, never to the executables' one; one that names
  // none goes to the IDE's package output folder, as the compiler is told by the IDE:
  // $(BDSCOMMONDIR)\Bpl.
  AnsiString output = package ? p.info.bplOutput : p.info.exeOutput;
  if (package && output.empty()) {
    if (!p.commonDir.empty())
      output = rtl::IncludeTrailingPathDelimiter(rtl::Utf8ToAnsi(p.commonDir)) + "Bpl";
  }
  const AnsiString folder =
      output.empty() ? rtl::NormalizePath(Folder()) : rtl::ResolvePath(Folder(), output);
  AnsiString name = rtl::ExtractFileBaseName(p.info.mainSource);
  if (p.main.kind != ProjectKind::Program) name = p.main.libPrefix + name + p.main.libSuffix;
  return rtl::IncludeTrailingPathDelimiter(folder) + name + p.main.TargetExtension();
}

const std::vector<AnsiString>& Project::ModuleFiles() const {
  const Impl& p = *impl_;
  if (p.moduleFilesValid) return p.moduleFiles;
  const AnsiString folder = Folder();
  std::vector<AnsiString>& files = p.moduleFiles;
  files.clear();
  files.reserve(2 + p.info.units.size() * 2 + p.info.otherFiles.size());
  files.push_back(p.MainSourcePath());
  // The folder comes from a normalised file name, so plain names are appended as they are.
  for (const UnitReference& unit : p.info.units) {
    files.push_back(rtl::IsPlainRelative(unit.path) ? folder + unit.path
                                                    : rtl::ResolvePath(folder, unit.path));
    if (!unit.form.empty()) files.push_back(rtl::ChangeFileExt(files.back(), ".dfm"));
  }
  for (const AnsiString& other : p.info.otherFiles)
    files.push_back(rtl::ResolvePath(folder, other));
  if (p.resources) files.push_back(p.resources->fileName);
  p.moduleFilesValid = true;
  return files;
}

res::ResFile* Project::Resource() {
  return impl_->resources ? &impl_->resources->file : nullptr;
}
const res::ResFile* Project::Resource() const {
  return impl_->resources ? &impl_->resources->file : nullptr;
}
AnsiString Project::ResourceFileName() const {
  return impl_->resources ? impl_->resources->fileName : AnsiString();
}

const std::string& Project::ResourceRefusal() const {
  return impl_->resourceRefusal;
}

bool Project::RenameResource(std::size_t index, const res::ResId& type, const res::ResId& name,
                             std::optional<DiskChange> change) {
  res::ResFile* file = Resource();
  if (!file || index >= file->size()) return false;
  if (!file->Rename(index, type, name)) return false;
  if (change) impl_->resourceChanges.push_back(std::move(*change));
  return true;
}

void Project::AddFile(const AnsiString& fileName, bool isUnitOrForm) {
  Impl& p = *impl_;
  const AnsiString folder = Folder();
  const AnsiString full = rtl::ResolvePath(folder, fileName);
  if (rtl::SamePath(full, p.MainSourcePath())) return;
  for (const UnitReference& unit : p.info.units)
    if (rtl::SamePath(full, rtl::ResolvePath(folder, unit.path))) return;
  for (const AnsiString& other : p.info.otherFiles)
    if (rtl::SamePath(full, rtl::ResolvePath(folder, other))) return;
  const AnsiString relative = rtl::RelativeTo(folder, full);
  if (isUnitOrForm) {
    p.AddItem("DCCReference", relative);
    p.info.units.push_back({relative, ""});
  } else {
    p.AddItem("None", relative);
    p.info.otherFiles.push_back(relative);
  }
  p.dprojModified = true;
  p.moduleFilesValid = false;
}

bool Project::Modified() const {
  return impl_->dprojModified || (impl_->resources && impl_->resources->file.Modified());
}

}  // namespace ide
