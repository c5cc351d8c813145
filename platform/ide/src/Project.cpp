// An open project: read from disk through the Windows layer, written back through its one file
// writer.
#include "ide/Project.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "KnownFile.h"
#include "ProjectSource.h"
#include "ProjectState.h"
#include "ide/Error.h"
#include "projects/PascalScanner.h"
#include "projects/ProjectXml.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace ide {

namespace {

// "program Old;" becomes "program New;" when the name was the file's and the new one is a
// valid name; anything else is left as the user wrote it.
void RenameMainSource(std::string& text, const MainSourceInfo& info, std::string_view oldName,
                      std::string_view newName) {
  if (info.nameLength == 0 || info.nameOffset + info.nameLength > text.size()) return;
  const std::string_view current = std::string_view(text).substr(info.nameOffset, info.nameLength);
  if (!rtl::SameText(current, oldName) || !projects::IsIdentifier(newName)) return;
  text.replace(info.nameOffset, info.nameLength, newName);
}

// The reader names the Linux path; the user knows the file by its Windows name.
std::string WithoutLinuxPath(std::string_view why, const AnsiString& fileName) {
  const std::optional<std::filesystem::path> path = win::ToLinuxPath(fileName);
  if (!path) return std::string(why);
  const std::string linuxName = path->string();
  std::string out(why);
  for (std::size_t at; (at = out.find(linuxName)) != std::string::npos;)
    out.replace(at, linuxName.size(), fileName);
  return out;
}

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
                                      ProcessProjectEnvironment());
  if (warnings) warnings->insert(warnings->end(), p.info.warnings.begin(), p.info.warnings.end());

  const AnsiString mainPath = p.MainSourcePath();
  if (!win::FileExists(mainPath))
    throw Error(p.fileName + ": main source " + mainPath + " not found");
  p.mainSource = ReadKnownFile(mainPath, p.fileName + ": main source " + mainPath);
  std::optional<MainSourceInfo> main = projects::ParseMainSource(p.mainSource.bytes, mainPath);
  if (!main) {
    throw Error(p.fileName + ": main source " + mainPath + " is not a program, library or package");
  }
  p.main = std::move(*main);
  if (warnings) warnings->insert(warnings->end(), p.main.warnings.begin(), p.main.warnings.end());

  const AnsiString resPath = rtl::ChangeFileExt(p.fileName, ".res");
  if (win::FileExists(resPath)) {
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
    const auto common = p.info.properties.find("BDSCOMMONDIR");
    if (common != p.info.properties.end() && !common->second.empty())
      output = rtl::IncludeTrailingPathDelimiter(rtl::Utf8ToAnsi(common->second)) + "Bpl";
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

SaveResult Project::Save(bool forceSave) {
  Impl& p = *impl_;
  ++p.saveCount;
  if (p.declineSaves) return {SaveResult::Declined, "", {}};

  const bool moving = p.moveTo.has_value();
  const AnsiString newFile = moving ? *p.moveTo : p.fileName;
  const AnsiString newFolder = rtl::ExtractFilePath(newFile);
  const AnsiString mainExt = rtl::ExtractFileExt(p.info.mainSource);
  const AnsiString newMainSource =
      moving ? rtl::ExtractFileBaseName(newFile) + mainExt : p.info.mainSource;
  const AnsiString newMainPath = rtl::ResolvePath(newFolder, newMainSource);
  const AnsiString newResPath = rtl::ChangeFileExt(newFile, ".res");

  // The folders written into are synced once, when every file of the save is in place.
  win::FolderSyncBatch batch;
  std::vector<std::string> failures;
  auto fail = [&](const AnsiString& path) {
    const std::string why = win::LastErrorMessage();
    failures.push_back(win::GetLastError() == win::ERROR_SUCCESS ? path + ": write failed" : why);
  };

  // A move writes every file into the new folder: nothing there is known, so nothing is
  // skipped or guarded. The known state of the files stays with the old place until the move
  // has succeeded.
  KnownFile movedDproj, movedMain;
  KnownFile& dprojAt = moving ? movedDproj : p.dproj;
  KnownFile& mainAt = moving ? movedMain : p.mainSource;

  // The project file. A move rewrites the item paths; a failed move puts them back.
  pugi::xml_document beforeMove;
  if (moving) beforeMove.reset(p.Doc());
  if (moving || forceSave || p.dprojModified) {
    if (moving) p.RebaseItems(newFolder, newMainSource);
    const std::string content =
        moving || p.dprojModified ? p.SerializeDoc() : std::string(p.dproj.bytes);
    // An imported project's .dproj was not on disk when the project was opened: until the IDE
    // has written it, one there is another program's, and is not overwritten. The write itself
    // creates it only where the name is free, so one made after this check is kept too.
    const bool creating = !moving && !p.dproj.identity;
    const std::string takenName =
        newFile +
        ": created by another program since the project was imported; not overwritten. Reopen "
        "the project to use that file.";
    if (creating && win::FileExists(newFile)) {
      failures.push_back(takenName);
    } else if (WriteKnownFile(newFile, content, dprojAt, creating) == Written::Failed) {
      if (creating && win::GetLastError() == win::ERROR_FILE_EXISTS)
        failures.push_back(takenName);
      else
        fail(newFile);
    } else if (!moving) {
      p.dprojModified = false;
    }
  }

  // The main source, as it was read; under a new name its program, library or package is
  // renamed with it, as the IDE's Save As does.
  std::string mainSource = p.mainSource.bytes;
  if (moving)
    RenameMainSource(mainSource, p.main, rtl::ExtractFileBaseName(p.info.mainSource),
                     rtl::ExtractFileBaseName(newFile));
  if (moving || forceSave) {
    if (WriteKnownFile(newMainPath, mainSource, mainAt) == Written::Failed) fail(newMainPath);
  }

  // The resource file, written from the open copy when it differs from the file on disk;
  // untouched entries go across unchanged.
  std::optional<res::WrittenLayout> resLayout;
  win::FileIdentity resWritten;
  if (p.resources && (moving || forceSave || p.resources->file.Modified())) {
    const res::ResFile& file = p.resources->file;
    // Only its time moved: still the file the open copy reads from.
    if (file.Stamp() && win::GetFileIdentity(p.resources->fileName) != file.Stamp())
      p.resources->file.AdoptUnchangedFile();
    const std::optional<win::FileIdentity> known = file.Stamp();
    const std::optional<win::FileIdentity> onDisk =
        known ? win::GetFileIdentity(p.resources->fileName) : std::nullopt;
    const bool unchanged = !moving && !file.Modified() && known && onDisk == known;
    if (known && !onDisk && win::GetLastError() == win::ERROR_FILE_NOT_FOUND) {
      // Entries still read from the file cannot be written without it.
      failures.push_back(p.resources->fileName +
                         ": deleted by another program since it was read; its resources "
                         "cannot be written. Put the file back, or reopen the project.");
    } else if (!unchanged) {
      res::WrittenLayout layout;
      win::WriteOptions options{.replaceOnly = std::nullopt, .written = &resWritten};
      if (!moving) options.replaceOnly = known;
      const auto fill = [&](int fd) {
        try {
          file.WriteTo(fd, &layout);
        } catch (const res::IoError& e) {
          // A fault of the system (a full disk) is reported as such; any other names the file
          // by its Windows name.
          if (e.error() != 0) throw std::system_error(e.error(), std::generic_category());
          throw std::runtime_error(WithoutLinuxPath(e.what(), p.resources->fileName));
        }
      };
      if (win::WriteFileAtomic(newResPath, fill, options))
        resLayout = std::move(layout);
      else
        fail(newResPath);
    }
  }

  // Units that live in the project folder move along with it.
  if (moving) {
    const AnsiString oldFolder = p.Folder();
    for (const AnsiString& file : ModuleFiles()) {
      const AnsiString relative = rtl::RelativeTo(oldFolder, file);
      if (rtl::SamePath(file, p.MainSourcePath()) ||
          (p.resources && rtl::SamePath(file, p.resources->fileName)))
        continue;
      if (!rtl::StaysInside(relative) || !win::FileExists(file)) continue;
      std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile(file, kMaxReadWhole);
      const AnsiString target = rtl::ResolvePath(newFolder, relative);
      if (!bytes) {
        fail(file);
        continue;
      }
      if (!win::WriteFileAtomic(target, std::span<const std::uint8_t>(*bytes))) fail(target);
    }
  }

  if (moving && failures.empty()) {
    // From now on the project answers for its new place.
    const AnsiString oldFolder = p.Folder();
    for (UnitReference& unit : p.info.units) {
      if (!rtl::StaysInside(unit.path))
        unit.path = rtl::RelativeTo(newFolder, rtl::ResolvePath(oldFolder, unit.path));
    }
    for (AnsiString& other : p.info.otherFiles) {
      if (!rtl::StaysInside(other))
        other = rtl::RelativeTo(newFolder, rtl::ResolvePath(oldFolder, other));
    }
    p.fileName = newFile;
    p.info.mainSource = newMainSource;
    p.dproj = std::move(movedDproj);
    p.mainSource = std::move(movedMain);
    if (std::optional<MainSourceInfo> main =
            projects::ParseMainSource(p.mainSource.bytes, newMainPath))
      p.main = std::move(*main);
    p.moveTo.reset();
    p.dprojModified = false;
    p.moduleFilesValid = false;
  }
  if (moving && !failures.empty()) p.Doc().reset(beforeMove);

  SaveResult result;
  // A .res written in place replaced the file the open copy read from: it reads from the new
  // one now, without parsing it again. After a failed move the old file is still there.
  if (resLayout && (!moving || failures.empty())) {
    if (const auto linuxPath = win::ToLinuxPath(newResPath)) {
      p.resources->file.ReadFromWritten(*linuxPath, resWritten, std::move(*resLayout));
      p.resources->fileName = newResPath;
    }
    result.resourceChanges = std::move(p.resourceChanges);
    p.resourceChanges.clear();
    p.moduleFilesValid = false;
  }

  // Imported until its .dproj is on disk, also when another file of this save failed.
  if (p.dproj.identity) p.importedFrom.clear();
  if (!failures.empty()) {
    std::string reason = failures.front();
    for (std::size_t i = 1; i < failures.size(); ++i) reason += "; " + failures[i];
    result.kind = SaveResult::Failed;
    result.reason = std::move(reason);
  }
  return result;
}

}  // namespace ide
