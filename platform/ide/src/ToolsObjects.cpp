// The objects the tools interface hands out: small counted objects made per hand-out over the
// IDE's model. They hold the model weakly, so a module closed meanwhile gives a clear error
// instead of a dangling object.
#include "EntryPoints.h"
#include "IdeImpl.h"
#include "ide/Ide.h"
#include "rtl/CodePage.h"

namespace ide {

std::int64_t& LiveToolObjects() {
  static std::int64_t live = 0;
  return live;
}

res::ResId ToResId(const TOTAResourceId& id) {
  return id.IsInt() ? res::ResId::Ordinal(id.AsInt())
                    : res::ResId::FromName(rtl::AnsiToUtf16(id.AsName()));
}

TOTAResourceId FromResId(const res::ResId& id) {
  return id.IsOrdinal() ? TOTAResourceId::FromInt(id.ordinal())
                        : TOTAResourceId::FromName(rtl::Utf16ToAnsi(id.name()));
}

std::string ToolMessageLine(const AnsiString& fileName, const AnsiString& message,
                            const AnsiString& prefix, int line, int column) {
  std::string text = prefix.empty() ? "" : "[" + prefix + "] ";
  if (!fileName.empty()) {
    text += fileName;
    if (line > 0) {
      text += "(" + std::to_string(line);
      if (column > 0) text += "," + std::to_string(column);
      text += ")";
    }
    text += ": ";
  }
  return text + message;
}

namespace {

template <rtl::Interface... Chains>
class ToolObject : public rtl::TInterfacedObject<Chains...> {
 public:
  ToolObject() { ++LiveToolObjects(); }
  ~ToolObject() override { --LiveToolObjects(); }
};

void Check(const char* call) {
  CheckCall(RunningIde(), call);
}

template <class T>
std::shared_ptr<T> Lock(const std::weak_ptr<T>& weak, const AnsiString& fileName) {
  std::shared_ptr<T> strong = weak.lock();
  if (!strong) throw Error(fileName + ": the module has been closed");
  return strong;
}

void CheckIndex(int index, std::size_t count, const char* what) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) {
    throw Error(std::string(what) + " index " + std::to_string(index) + " out of range (" +
                std::to_string(count) + ")");
  }
}

class EditorObject : public ToolObject<IOTAEditor> {
 public:
  explicit EditorObject(AnsiString fileName) : fileName_(std::move(fileName)) {}
  AnsiString GetFileName() override { return fileName_; }

 private:
  AnsiString fileName_;
};

class ProjectOptionsObject : public ToolObject<IOTAProjectOptions> {
 public:
  explicit ProjectOptionsObject(std::shared_ptr<Project> project)
      : project_(project), fileName_(project->FileName()) {}
  AnsiString GetTargetName() override {
    Check("GetTargetName");
    return Lock(project_, fileName_)->TargetName();
  }

 private:
  std::weak_ptr<Project> project_;
  AnsiString fileName_;
};

class ResourceEntryObject : public ToolObject<IOTAResourceEntry> {
 public:
  ResourceEntryObject(std::shared_ptr<Project> project, std::size_t index)
      : project_(project), fileName_(project->FileName()), index_(index) {}

  TOTAResourceId GetResourceType() override { return FromResId(Header().type); }
  TOTAResourceId GetResourceName() override { return FromResId(Header().name); }
  std::uint16_t GetLanguage() override { return Header().languageId; }
  std::uint32_t GetDataSize() override { return Header().dataSize; }
  std::string GetData() override {
    const std::vector<std::uint8_t> data = File().Data(index_);
    return std::string(data.begin(), data.end());
  }
  bool Change(const TOTAResourceId& newType, const TOTAResourceId& newName) override {
    Check("Change");
    std::shared_ptr<Project> project = Lock(project_, fileName_);
    const TOTAResourceId oldType = GetResourceType();
    const TOTAResourceId oldName = GetResourceName();
    // Listed among the changes on disk once a save has written it there.
    return project->RenameResource(
        index_, ToResId(newType), ToResId(newName),
        DiskChange{DiskChange::Kind::ResourceRenamed, project->ResourceFileName(), oldType, oldName,
                   newType, newName});
  }

 private:
  res::ResFile& File() {
    res::ResFile* file = Lock(project_, fileName_)->Resource();
    if (!file || index_ >= file->size()) throw Error(fileName_ + ": the resource entry is gone");
    return *file;
  }
  const res::Entry& Header() { return File().entry(index_); }

  std::weak_ptr<Project> project_;
  AnsiString fileName_;
  std::size_t index_;
};

class ProjectResourceObject : public ToolObject<IOTAProjectResource> {
 public:
  explicit ProjectResourceObject(std::shared_ptr<Project> project)
      : project_(project), fileName_(project->FileName()) {}

  AnsiString GetFileName() override { return Lock(project_, fileName_)->ResourceFileName(); }
  int GetEntryCount() override { return static_cast<int>(File().size()); }
  IPtr<IOTAResourceEntry> GetEntry(int index) override {
    CheckIndex(index, File().size(), "resource entry");
    return rtl::MakeInterfaced<ResourceEntryObject>(Lock(project_, fileName_),
                                                    static_cast<std::size_t>(index));
  }
  IPtr<IOTAResourceEntry> FindEntry(const TOTAResourceId& type,
                                    const TOTAResourceId& name) override {
    Check("FindEntry");
    const std::optional<std::size_t> index = File().Find(ToResId(type), ToResId(name));
    if (!index) return nullptr;
    return rtl::MakeInterfaced<ResourceEntryObject>(Lock(project_, fileName_), *index);
  }

 private:
  res::ResFile& File() {
    res::ResFile* file = Lock(project_, fileName_)->Resource();
    if (!file) throw Error(fileName_ + ": the project has no resources");
    return *file;
  }

  std::weak_ptr<Project> project_;
  AnsiString fileName_;
};

class ProjectObject : public ToolObject<IOTAProject> {
 public:
  explicit ProjectObject(std::shared_ptr<Project> project)
      : project_(project), fileName_(project->FileName()) {}

  AnsiString GetFileName() override {
    Check("GetFileName");
    return Lock(project_, fileName_)->FileName();
  }
  int GetModuleFileCount() override {
    return static_cast<int>(Lock(project_, fileName_)->ModuleFiles().size());
  }
  IPtr<IOTAEditor> GetModuleFileEditor(int index) override {
    Check("GetModuleFileEditor");
    std::shared_ptr<Project> project = Lock(project_, fileName_);
    const std::vector<AnsiString>& files = project->ModuleFiles();
    CheckIndex(index, files.size(), "module file");
    const AnsiString& file = files[static_cast<std::size_t>(index)];
    if (project->Resource() && file == project->ResourceFileName())
      return rtl::MakeInterfaced<ProjectResourceObject>(project);
    return rtl::MakeInterfaced<EditorObject>(file);
  }
  bool Save(bool /*changeName*/, bool forceSave) override {
    Check("Save");
    return SaveProject(RunningIde(), *Lock(project_, fileName_), forceSave);
  }
  IPtr<IOTAProjectOptions> GetProjectOptions() override {
    Check("GetProjectOptions");
    return rtl::MakeInterfaced<ProjectOptionsObject>(Lock(project_, fileName_));
  }
  void AddFile(const AnsiString& fileName, bool isUnitOrForm) override {
    Check("AddFile");
    Lock(project_, fileName_)->AddFile(fileName, isUnitOrForm);
  }

 private:
  std::weak_ptr<Project> project_;
  AnsiString fileName_;
};

class ProjectGroupObject : public ToolObject<IOTAProjectGroup> {
 public:
  explicit ProjectGroupObject(std::shared_ptr<ProjectGroup> group)
      : group_(group), fileName_(group->FileName()) {}

  AnsiString GetFileName() override {
    Check("GetFileName");
    return Lock(group_, fileName_)->FileName();
  }
  int GetModuleFileCount() override { return 1; }
  IPtr<IOTAEditor> GetModuleFileEditor(int index) override {
    Check("GetModuleFileEditor");
    CheckIndex(index, 1, "module file");
    return rtl::MakeInterfaced<EditorObject>(Lock(group_, fileName_)->FileName());
  }
  bool Save(bool /*changeName*/, bool /*forceSave*/) override {
    Check("Save");
    std::shared_ptr<ProjectGroup> group = Lock(group_, fileName_);
    const SaveResult result = group->Save();
    Ide& ide = RunningIde();
    if (result.kind == SaveResult::Saved) {
      ide.Log("Saved project group " + group->SaveFileName());
      return true;
    }
    ide.Log("Save of project group " + group->FileName() + " failed: " + result.reason);
    ide.ReportException(Error(result.reason));
    return false;
  }
  int GetProjectCount() override {
    return static_cast<int>(Lock(group_, fileName_)->Projects().size());
  }
  IPtr<IOTAProject> GetProject(int index) override {
    std::shared_ptr<ProjectGroup> group = Lock(group_, fileName_);
    CheckIndex(index, group->Projects().size(), "project");
    return MakeProjectObject(group->Projects()[static_cast<std::size_t>(index)]);
  }
  IPtr<IOTAProject> GetActiveProject() override {
    Check("GetActiveProject(group)");
    std::shared_ptr<ProjectGroup> group = Lock(group_, fileName_);
    for (const auto& project : group->Projects())
      if (project.get() == group->ActiveProject()) return MakeProjectObject(project);
    return nullptr;
  }

 private:
  std::weak_ptr<ProjectGroup> group_;
  AnsiString fileName_;
};

class ServicesObject
    : public ToolObject<IBorlandIDEServices, IOTAModuleServices, IOTAMessageServices> {
 public:
  // A package's messages are the messages view's, as the IDE's own warnings and errors are:
  // on the screen as they come, and in the log.
  void AddTitleMessage(const AnsiString& messageStr) override { RunningIde().Message(messageStr); }
  void AddToolMessage(const AnsiString& fileName, const AnsiString& messageStr,
                      const AnsiString& prefixStr, int lineNumber, int columnNumber) override {
    RunningIde().Message(
        ToolMessageLine(fileName, messageStr, prefixStr, lineNumber, columnNumber));
  }

  int GetModuleCount() override { return RunningIde().ModuleCount(); }
  IPtr<IOTAModule> GetModule(int index) override {
    Check("GetModule");
    Ide& ide = RunningIde();
    CheckIndex(index, static_cast<std::size_t>(ide.ModuleCount()), "module");
    const Module& module = ide.State().modules[static_cast<std::size_t>(index)];
    if (module.group) return MakeGroupObject(module.group);
    return MakeProjectObject(module.project);
  }
};

}  // namespace

IPtr<IBorlandIDEServices> MakeServices() {
  return rtl::MakeInterfaced<ServicesObject>();
}

IPtr<IOTAProject> MakeProjectObject(std::shared_ptr<Project> project) {
  if (!project) return nullptr;
  return rtl::MakeInterfaced<ProjectObject>(std::move(project));
}

IPtr<IOTAProjectGroup> MakeGroupObject(std::shared_ptr<ProjectGroup> group) {
  if (!group) return nullptr;
  return rtl::MakeInterfaced<ProjectGroupObject>(std::move(group));
}

}  // namespace ide

// ---- Entry points of the tools interface --------------------------------------------------

// The tools interface's entry points, answering from the running IDE.
const host::IdeEntryPoints& ide::EntryPoints() {
  static const host::IdeEntryPoints points{
      [](const IPtr<IOTAWizard>& wizard) { ide::RunningIde().AddWizard(wizard); },
      []() -> IPtr<IBorlandIDEServices> {
        ide::CheckCall(ide::RunningIde(), "BorlandIDEServices");
        return ide::MakeServices();
      },
      []() -> IPtr<IOTAProject> {
        ide::Ide& ide = ide::RunningIde();
        CheckCall(ide, "GetActiveProject");
        return ide::MakeProjectObject(ide.State().SharedProject(ide.ActiveProject()));
      },
  };
  return points;
}
