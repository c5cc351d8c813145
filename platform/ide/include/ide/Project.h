// The IDE's model of an open project: the files read from disk, the target name, the module
// files, the resource file, and saving them back through the Windows layer. The tools interface
// hands out small objects over it. Uses projects/, win/, res/, rtl/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/Changes.h"
#include "projects/ProjectFile.h"
#include "res/ResFile.h"
#include "rtl/System.h"
#include "win/Windows.h"

namespace ide {

// The project files' words, as the IDE's own.
using projects::MainSourceInfo;
using projects::ProjectEnvironment;
using projects::ProjectFileAccess;
using projects::ProjectKind;
using projects::UnitReference;
using rtl::AnsiString;

// How a save ended.
struct SaveResult {
  enum Kind { Saved, Declined, Failed } kind = Saved;
  std::string reason;  // for Failed: which file and why
  // The changes of the resource file this save put on disk, as given to RenameResource.
  std::vector<DiskChange> resourceChanges;
};

// What a project evaluates with: the IDE's variables (on drive C:, or on the first mapped drive
// when C: is not), then the process environment, which may override them.
ProjectEnvironment ProcessProjectEnvironment();
// Files as projects see them: through the Windows layer's drives.
const ProjectFileAccess& WindowsProjectFiles();

struct ProjectState;

class Project {
 public:
  // Reads the .dproj, its main source and the .res beside it (same base name). A .dpr or .dpk
  // opens the .dproj beside it, and without one is imported: its options come from the
  // .bdsproj, .dof or .cfg of its name (else the defaults) and the first save writes the .dproj.
  // A .bdsproj opens as its main source does. Throws Error naming the file and the fault. A .res
  // that cannot be read does not stop the project: it opens without resources and `warnings` says
  // why.
  static std::shared_ptr<Project> Open(const AnsiString& fileName,
                                       std::vector<std::string>* warnings = nullptr);
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  const AnsiString& FileName() const;  // the .dproj, full Windows path
  // The older file an imported project's options came from (its main source when there was
  // none), "" once the .dproj is on disk.
  const AnsiString& ImportedFrom() const;
  AnsiString Folder() const;  // its folder, with the trailing "\"
  ProjectKind Kind() const;
  const AnsiString& Configuration() const;
  // Output folder of the active configuration + main source's name + extension.
  AnsiString TargetName() const;
  AnsiString MainSourceFile() const;
  // The main source, each unit's .pas (and .dfm when it has a form), the files added as they
  // are, then the .res when the project has readable resources.
  const std::vector<AnsiString>& ModuleFiles() const;
  const std::vector<UnitReference>& Units() const;

  // The open resource file (the project's .res), nullptr when the project has none.
  res::ResFile* Resource();
  const res::ResFile* Resource() const;
  AnsiString ResourceFileName() const;  // "" when the project has no resources
  // Why the project's .res beside it was refused when the project opened (malformed, too many
  // entries, unreadable), naming the file; "" when it was read or there is none.
  const std::string& ResourceRefusal() const;
  // Renames an entry of the open resource file; the next Save writes it and reports `change`
  // among the changes it put on disk.
  bool RenameResource(std::size_t index, const res::ResId& type, const res::ResId& name,
                      std::optional<DiskChange> change = std::nullopt);

  // Adds a file: a unit (its .pas) when isUnitOrForm, otherwise a file kept as it is. Nothing
  // happens when the file already belongs to the project.
  void AddFile(const AnsiString& fileName, bool isUnitOrForm);

  // Writes the .dproj, the main source and the .res: with forceSave each whose bytes differ
  // from the file on disk as last read or written, otherwise only those changed in memory. A
  // file that another program changed since is refused, never overwritten. A file whose write
  // fails (or is refused) is left as it was; the others are still written and the result is
  // Failed. No file is kept open between saves.
  SaveResult Save(bool forceSave);
  bool Modified() const;

  // For the IDE's own code (its test controls among it).
  using Impl = ProjectState;
  Impl& State() { return *impl_; }
  const Impl& State() const { return *impl_; }

 private:
  Project();
  std::unique_ptr<Impl> impl_;
};

}  // namespace ide
