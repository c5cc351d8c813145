// The IDE's tools interface as the add-in sees it: the interfaces it calls, their identifiers,
// the notifier base class, and the IDE's entry points. The interfaces are implemented by
// platform/ide; the entry points live in the host library, which passes each call on to the
// IDE (host/EntryPoints.h). Uses rtl/.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "rtl/Resources.h"
#include "rtl/System.h"

using rtl::AnsiString;
using rtl::HICON;
using rtl::IInterface;
using rtl::IPtr;
using rtl::TGUID;

// ---- Resource identifiers -----------------------------------------------------------------

// A resource type or name: an integer identifier or a text name (in the code page). Never a
// pointer that doubles as an integer.
class TOTAResourceId {
 public:
  TOTAResourceId() = default;
  static TOTAResourceId FromInt(std::uint16_t id) { return TOTAResourceId(id); }
  static TOTAResourceId FromName(AnsiString name) { return TOTAResourceId(std::move(name)); }
  bool IsInt() const { return std::holds_alternative<std::uint16_t>(v_); }
  std::uint16_t AsInt() const { return std::get<std::uint16_t>(v_); }
  const AnsiString& AsName() const { return std::get<AnsiString>(v_); }
  friend bool operator==(const TOTAResourceId&, const TOTAResourceId&) = default;

 private:
  explicit TOTAResourceId(std::uint16_t id) : v_(id) {}
  explicit TOTAResourceId(AnsiString n) : v_(std::move(n)) {}
  std::variant<std::uint16_t, AnsiString> v_{std::uint16_t{0}};
};

// ---- Wizards ------------------------------------------------------------------------------

enum TWizardStateItem { wsEnabled, wsChecked };
using TWizardState = rtl::Set<TWizardStateItem>;

struct IOTANotifier : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{8D0A0743-B2EF-45C1-BF45-2A5BB2BB7148}");
  virtual void AfterSave() = 0;
  virtual void BeforeSave() = 0;
  virtual void Destroyed() = 0;
  virtual void Modified() = 0;

 protected:
  ~IOTANotifier() = default;
};

struct IOTAWizard : IOTANotifier {
  using Base = IOTANotifier;
  static constexpr TGUID IID = TGUID::Parse("{B75C0CE0-EEA6-11D1-9504-00608CCBF153}");
  virtual AnsiString GetIDString() = 0;
  virtual AnsiString GetName() = 0;
  virtual TWizardState GetState() = 0;
  virtual void Execute() = 0;

 protected:
  ~IOTAWizard() = default;
};

struct IOTARepositoryWizard : IOTAWizard {
  using Base = IOTAWizard;
  static constexpr TGUID IID = TGUID::Parse("{B75C0CE1-EEA6-11D1-9504-00608CCBF153}");
  virtual AnsiString GetAuthor() = 0;
  virtual AnsiString GetComment() = 0;
  virtual AnsiString GetPage() = 0;
  virtual HICON GetGlyph() = 0;

 protected:
  ~IOTARepositoryWizard() = default;
};

struct IOTAProjectWizard : IOTARepositoryWizard {
  using Base = IOTARepositoryWizard;
  static constexpr TGUID IID = TGUID::Parse("{36C8BF36-EFFE-11D1-AB1D-00C04FB16FB3}");

 protected:
  ~IOTAProjectWizard() = default;
};

// Base class of notifiers and wizards: reference counting, and AfterSave, BeforeSave,
// Destroyed and Modified that do nothing. `Chain` is the most derived interface the object
// implements; every interface it extends shares its one table of operations, so a query for
// any of them gives the same pointer.
// clang-format off
template <rtl::Interface Chain>
  requires std::derived_from<Chain, IOTANotifier>
class TNotifierObject : public rtl::TInterfacedObject<Chain> {
  // clang-format on
 public:
  void AfterSave() override {}
  void BeforeSave() override {}
  void Destroyed() override {}
  void Modified() override {}
};

// ---- Projects and their files -------------------------------------------------------------

struct IOTAProjectOptions : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{F69171AF-93BA-41CF-9296-C74C193984C2}");
  // Full path of the file the project builds, such as C:\Work\Demo\Demo.exe.
  virtual AnsiString GetTargetName() = 0;

 protected:
  ~IOTAProjectOptions() = default;
};

struct IOTAEditor : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{0C036B63-DFA8-4554-B680-905B6283381D}");
  virtual AnsiString GetFileName() = 0;

 protected:
  ~IOTAEditor() = default;
};

struct IOTAResourceEntry : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{4E1270D2-C63A-4DBE-B2E6-64751F68FF5D}");
  virtual TOTAResourceId GetResourceType() = 0;
  virtual TOTAResourceId GetResourceName() = 0;
  virtual std::uint16_t GetLanguage() = 0;
  virtual std::uint32_t GetDataSize() = 0;
  virtual std::string GetData() = 0;
  // Renames the entry in the open resource file; false when another entry already has that
  // type, name and language.
  virtual bool Change(const TOTAResourceId& newType, const TOTAResourceId& newName) = 0;

 protected:
  ~IOTAResourceEntry() = default;
};

struct IOTAProjectResource : IOTAEditor {
  using Base = IOTAEditor;
  static constexpr TGUID IID = TGUID::Parse("{26EB0E52-F97B-11D1-AB27-00C04FB16FB3}");
  virtual int GetEntryCount() = 0;
  virtual IPtr<IOTAResourceEntry> GetEntry(int index) = 0;
  // The first entry of that type and name, or nothing.
  virtual IPtr<IOTAResourceEntry> FindEntry(const TOTAResourceId& type,
                                            const TOTAResourceId& name) = 0;

 protected:
  ~IOTAProjectResource() = default;
};

struct IOTAModule : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{BE043262-048F-41FE-A757-5B6A51057EFB}");
  // Full path of the module's file (the .dproj, the .groupproj).
  virtual AnsiString GetFileName() = 0;
  virtual int GetModuleFileCount() = 0;
  virtual IPtr<IOTAEditor> GetModuleFileEditor(int index) = 0;
  // Writes the module and its files; true when all were written. ForceSave writes unchanged
  // files too.
  virtual bool Save(bool changeName, bool forceSave) = 0;

 protected:
  ~IOTAModule() = default;
};

struct IOTAProject : IOTAModule {
  using Base = IOTAModule;
  static constexpr TGUID IID = TGUID::Parse("{D0090018-D879-41FC-8F83-AA4F40098ACF}");
  virtual IPtr<IOTAProjectOptions> GetProjectOptions() = 0;
  virtual void AddFile(const AnsiString& fileName, bool isUnitOrForm) = 0;

 protected:
  ~IOTAProject() = default;
};

struct IOTAProjectGroup : IOTAModule {
  using Base = IOTAModule;
  static constexpr TGUID IID = TGUID::Parse("{F17A7BCB-E07D-11D1-AB0B-00C04FB16FB3}");
  virtual int GetProjectCount() = 0;
  virtual IPtr<IOTAProject> GetProject(int index) = 0;
  // The group's active project, or nothing.
  virtual IPtr<IOTAProject> GetActiveProject() = 0;

 protected:
  ~IOTAProjectGroup() = default;
};

struct IOTAModuleServices : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{55A5E848-27FB-4880-8E7C-7F05A9802482}");
  // The open modules, in the order they were opened.
  virtual int GetModuleCount() = 0;
  virtual IPtr<IOTAModule> GetModule(int index) = 0;

 protected:
  ~IOTAModuleServices() = default;
};

// The IDE's messages: lines of its own, and messages of a tool about a place in a file, which
// the IDE lists as it lists the compiler's.
struct IOTAMessageServices : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{423629F2-B365-4F5D-998D-336DC6BA7462}");
  virtual void AddTitleMessage(const AnsiString& messageStr) = 0;
  // prefixStr names the tool and the kind ("Manifest Warning"); line and column count from 1.
  virtual void AddToolMessage(const AnsiString& fileName, const AnsiString& messageStr,
                              const AnsiString& prefixStr, int lineNumber, int columnNumber) = 0;

 protected:
  ~IOTAMessageServices() = default;
};

// The IDE's service provider; query it for the services (IOTAModuleServices,
// IOTAMessageServices).
struct IBorlandIDEServices : IInterface {
  using Base = IInterface;
  static constexpr TGUID IID = TGUID::Parse("{5BCB577C-A7EF-4DDC-A27C-071618E3FBC1}");

 protected:
  ~IBorlandIDEServices() = default;
};

// ---- Entry points of the IDE ----------------------------------------------------------------
// Each raises rtl::Exception("no IDE is running") when no IDE is there to answer.

// The IDE keeps the wizard and lists it in its repository (for repository wizards).
void RegisterPackageWizard(const IPtr<IOTAWizard>& wizard);
// The IDE's services.
IPtr<IBorlandIDEServices> BorlandIDEServices();
// The project the user made active, or nothing.
IPtr<IOTAProject> GetActiveProject();
