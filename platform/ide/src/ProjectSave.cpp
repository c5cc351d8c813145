// Saving a project: in place, or moved to another project file as Save As moves it. Each save
// writes its files in one order (the .dproj, the main source, the .res, then for a move the
// units beside them) and only then takes on what it wrote.
#include <pugixml.hpp>

#include <filesystem>
#include <system_error>

#include "KnownFile.h"
#include "ProjectSource.h"
#include "ProjectState.h"
#include "ide/Project.h"
#include "projects/PascalScanner.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace ide {

namespace {

// What failed in one save, each with the reason the user reads.
class Failures {
 public:
  // A write that failed: the Windows layer's reason, naming the file.
  void Write(const AnsiString& path) {
    const std::string why = win::LastErrorMessage();
    list_.push_back(win::GetLastError() == win::ERROR_SUCCESS ? path + ": write failed" : why);
  }
  void Add(std::string reason) { list_.push_back(std::move(reason)); }
  bool Empty() const { return list_.empty(); }
  // Failed with every reason, or Saved.
  SaveResult Result() const {
    SaveResult result;
    if (list_.empty()) return result;
    result.kind = SaveResult::Failed;
    result.reason = list_.front();
    for (std::size_t i = 1; i < list_.size(); ++i) result.reason += "; " + list_[i];
    return result;
  }

 private:
  std::vector<std::string> list_;
};

// Where a save puts the project's files.
struct Destination {
  bool moving = false;
  AnsiString file;        // the .dproj
  AnsiString folder;      // its folder, with the trailing "\"
  AnsiString mainSource;  // as the .dproj names it
  AnsiString mainPath;
  AnsiString resPath;
};

Destination InPlace(const Project::Impl& p) {
  return {false,
          p.fileName,
          p.Folder(),
          p.info.mainSource,
          p.MainSourcePath(),
          rtl::ChangeFileExt(p.fileName, ".res")};
}

Destination MovedTo(const Project::Impl& p, const AnsiString& file) {
  Destination to;
  to.moving = true;
  to.file = file;
  to.folder = rtl::ExtractFilePath(file);
  to.mainSource = rtl::ExtractFileBaseName(file) + rtl::ExtractFileExt(p.info.mainSource);
  to.mainPath = rtl::ResolvePath(to.folder, to.mainSource);
  to.resPath = rtl::ChangeFileExt(file, ".res");
  return to;
}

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

// Writes the .dproj; true when it is on disk as given. An imported project's .dproj was not on
// disk when the project was opened (`creating`): until the IDE has written it, one there is
// another program's, and is not overwritten. The write itself creates it only where the name is
// free, so one made after this check is kept too.
bool WriteProjectFile(const AnsiString& file, const std::string& content, KnownFile& known,
                      bool creating, Failures& failures) {
  const std::string takenName =
      file +
      ": created by another program since the project was imported; not overwritten. Reopen "
      "the project to use that file.";
  if (creating && win::FileExists(file)) {
    failures.Add(takenName);
    return false;
  }
  if (WriteKnownFile(file, content, known, creating) != Written::Failed) return true;
  if (creating && win::GetLastError() == win::ERROR_FILE_EXISTS)
    failures.Add(takenName);
  else
    failures.Write(file);
  return false;
}

// The .res as a save wrote it, for the open copy to read from afterwards.
struct WrittenResources {
  res::WrittenLayout layout;
  win::FileIdentity identity;
};

// Writes the resource file from the open copy to `to.resPath` when it differs from the file on
// disk (a move always writes it); untouched entries go across unchanged. In place it replaces
// only the file the open copy reads from.
std::optional<WrittenResources> WriteResources(Resources& resources, const Destination& to,
                                               Failures& failures) {
  res::ResFile& file = resources.file;
  // Looked at once, and again only when its identity moved: if only its time moved it is still
  // the file the open copy reads from.
  std::optional<win::FileIdentity> onDisk;
  if (const std::optional<win::FileIdentity> stamp = file.Stamp()) {
    onDisk = win::GetFileIdentity(resources.fileName);
    if (!onDisk || !(*onDisk == *stamp)) {
      file.AdoptUnchangedFile();
      onDisk = win::GetFileIdentity(resources.fileName);
    }
  }
  const std::optional<win::FileIdentity> known = file.Stamp();
  if (known && !onDisk && win::GetLastError() == win::ERROR_FILE_NOT_FOUND) {
    // Entries still read from the file cannot be written without it.
    failures.Add(resources.fileName +
                 ": deleted by another program since it was read; its resources cannot be "
                 "written. Put the file back, or reopen the project.");
    return std::nullopt;
  }
  if (!to.moving && !file.Modified() && known && onDisk == known) return std::nullopt;

  WrittenResources written;
  win::WriteOptions options{.replaceOnly = std::nullopt, .written = &written.identity};
  if (!to.moving) options.replaceOnly = known;
  const auto fill = [&](int fd) {
    try {
      file.WriteTo(fd, &written.layout);
    } catch (const res::IoError& e) {
      // A fault of the system (a full disk) is reported as such; any other names the file by
      // its Windows name.
      if (e.error() != 0) throw std::system_error(e.error(), std::generic_category());
      throw std::runtime_error(WithoutLinuxPath(e.what(), resources.fileName));
    }
  };
  if (win::WriteFileAtomic(to.resPath, fill, options)) return written;
  failures.Write(to.resPath);
  return std::nullopt;
}

// The module files that live in the project folder (other than the main source and the .res,
// written already) copied into the new one, same names.
void CopyUnits(Project& project, const Project::Impl& p, const Destination& to,
               Failures& failures) {
  const AnsiString oldFolder = p.Folder();
  for (const AnsiString& file : project.ModuleFiles()) {
    const AnsiString relative = rtl::RelativeTo(oldFolder, file);
    if (rtl::SamePath(file, p.MainSourcePath()) ||
        (p.resources && rtl::SamePath(file, p.resources->fileName)))
      continue;
    if (!rtl::StaysInside(relative) || !win::FileExists(file)) continue;
    std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile(file, kMaxReadWhole);
    const AnsiString target = rtl::ResolvePath(to.folder, relative);
    if (!bytes) {
      failures.Write(file);
      continue;
    }
    if (!win::WriteFileAtomic(target, std::span<const std::uint8_t>(*bytes)))
      failures.Write(target);
  }
}

// After a move has written every file: the project answers for its new place.
void TakeNewPlace(Project::Impl& p, const Destination& to, KnownFile dproj, KnownFile main) {
  const AnsiString oldFolder = p.Folder();
  for (UnitReference& unit : p.info.units) {
    if (!rtl::StaysInside(unit.path))
      unit.path = rtl::RelativeTo(to.folder, rtl::ResolvePath(oldFolder, unit.path));
  }
  for (AnsiString& other : p.info.otherFiles) {
    if (!rtl::StaysInside(other))
      other = rtl::RelativeTo(to.folder, rtl::ResolvePath(oldFolder, other));
  }
  p.fileName = to.file;
  p.info.mainSource = to.mainSource;
  p.dproj = std::move(dproj);
  p.mainSource = std::move(main);
  if (std::optional<MainSourceInfo> info =
          projects::ParseMainSource(p.mainSource.bytes, to.mainPath))
    p.main = std::move(*info);
  p.moveTo.reset();
  p.dprojModified = false;
  p.moduleFilesValid = false;
}

// A .res written replaced the file the open copy read from: it reads from the new one now,
// without parsing it again. The changes it carried are on disk.
void TakeWrittenResources(Project::Impl& p, const Destination& to, WrittenResources written,
                          SaveResult& result) {
  if (const auto linuxPath = win::ToLinuxPath(to.resPath)) {
    p.resources->file.ReadFromWritten(*linuxPath, written.identity, std::move(written.layout));
    p.resources->fileName = to.resPath;
  }
  result.resourceChanges = std::move(p.resourceChanges);
  p.resourceChanges.clear();
  p.moduleFilesValid = false;
}

SaveResult SaveInPlace(Project::Impl& p, bool forceSave) {
  const Destination to = InPlace(p);
  // The folders written into are synced once, when every file of the save is in place.
  win::FolderSyncBatch batch;
  Failures failures;

  if (forceSave || p.dprojModified) {
    const std::string content = p.dprojModified ? p.SerializeDoc() : p.dproj.bytes;
    if (WriteProjectFile(to.file, content, p.dproj, !p.dproj.identity, failures))
      p.dprojModified = false;
  }
  if (forceSave) {
    const std::string text = p.mainSource.bytes;  // the known bytes are replaced by the write
    if (WriteKnownFile(to.mainPath, text, p.mainSource) == Written::Failed)
      failures.Write(to.mainPath);
  }
  std::optional<WrittenResources> resources;
  if (p.resources && (forceSave || p.resources->file.Modified()))
    resources = WriteResources(*p.resources, to, failures);

  SaveResult result = failures.Result();
  if (resources) TakeWrittenResources(p, to, std::move(*resources), result);
  // Imported until its .dproj is on disk, also when another file of this save failed.
  if (p.dproj.identity) p.importedFrom.clear();
  return result;
}

// A move writes every file into the new folder: nothing there is known, so nothing is skipped
// or guarded. The project keeps its old place, files and item paths until every file is
// written; a failed move leaves it there, the move still pending.
SaveResult SaveMoved(Project& project, Project::Impl& p, const AnsiString& file) {
  const Destination to = MovedTo(p, file);
  win::FolderSyncBatch batch;
  Failures failures;

  KnownFile dproj, main;
  pugi::xml_document beforeMove;
  beforeMove.reset(p.Doc());
  p.RebaseItems(to.folder, to.mainSource);
  WriteProjectFile(to.file, p.SerializeDoc(), dproj, false, failures);
  // Under its new name the main source's program, library or package is renamed with it.
  std::string mainText = p.mainSource.bytes;
  RenameMainSource(mainText, p.main, rtl::ExtractFileBaseName(p.info.mainSource),
                   rtl::ExtractFileBaseName(to.file));
  if (WriteKnownFile(to.mainPath, mainText, main) == Written::Failed) failures.Write(to.mainPath);
  std::optional<WrittenResources> resources;
  if (p.resources) resources = WriteResources(*p.resources, to, failures);
  CopyUnits(project, p, to, failures);

  SaveResult result = failures.Result();
  if (failures.Empty()) {
    TakeNewPlace(p, to, std::move(dproj), std::move(main));
    if (resources) TakeWrittenResources(p, to, std::move(*resources), result);
  } else {
    p.Doc().reset(beforeMove);
  }
  if (p.dproj.identity) p.importedFrom.clear();
  return result;
}

}  // namespace

SaveResult Project::Save(bool forceSave) {
  Impl& p = *impl_;
  ++p.saveCount;
  if (p.declineSaves) return {SaveResult::Declined, "", {}};
  if (p.moveTo) return SaveMoved(*this, p, *p.moveTo);
  return SaveInPlace(p, forceSave);
}

}  // namespace ide
