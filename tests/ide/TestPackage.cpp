// A small design-time package for the IDE's tests. Its units log their initialization,
// Register and finalization to the IDE's log so the tests can check the order; its wizards:
// - "Test Wizard" (a project wizard): renames the active project's embedded manifest, saves
//   the project, writes Wizard.txt and deletes ApplicationManifest.rc beside it; raises when
//   there is no active project;
// - "Asking Wizard": shows a message box and so waits for input;
// - a menu wizard that is no repository wizard and must not be listed.
// A step of it can be made to fail (RANVIK_TEST_PACKAGE_FAIL, below).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PackageInfo.h"
#include "ToolsAPI.h"
#include "ide/Ide.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "win/Windows.h"

namespace {

rtl::HMODULE instance = 0;

void Log(const std::string& line) {
  if (ide::Ide* ide = ide::Ide::Current()) ide->Log(line);
}

class TTestWizard : public TNotifierObject<IOTAProjectWizard> {
 public:
  ~TTestWizard() override { Log("Test Wizard destroyed"); }
  AnsiString GetIDString() override { return "Ranvik.TestWizard"; }
  AnsiString GetName() override { return "Test Wizard"; }
  TWizardState GetState() override { return {wsEnabled}; }
  void Execute() override {
    IPtr<IOTAProject> project = GetActiveProject();
    if (!project) throw rtl::Exception("Test Wizard needs an active project");
    for (int i = 0; i < project->GetModuleFileCount(); ++i) {
      IPtr<IOTAProjectResource> resource =
          rtl::Query<IOTAProjectResource>(project->GetModuleFileEditor(i));
      if (!resource) continue;
      IPtr<IOTAResourceEntry> entry =
          resource->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(1));
      if (entry) entry->Change(entry->GetResourceType(), TOTAResourceId::FromName("2"));
      break;
    }
    project->Save(false, true);
    // A file written and one deleted beside the project, for the IDE's summary of changes.
    const AnsiString folder = rtl::ExtractFilePath(project->GetFileName());
    win::WriteFileAtomic(folder + "Wizard.txt", std::string_view("written by the wizard"));
    if (win::FileExists(folder + "ApplicationManifest.rc"))
      win::DeleteFile(folder + "ApplicationManifest.rc");
  }
  AnsiString GetAuthor() override { return "Ranvik tests"; }
  AnsiString GetComment() override { return rtl::LoadResString(instance, 1); }
  AnsiString GetPage() override { return "Tests"; }
  HICON GetGlyph() override { return rtl::LoadIcon(instance, res::ResId::FromAscii("NOICON")); }
};

class TAskingWizard : public TNotifierObject<IOTAProjectWizard> {
 public:
  AnsiString GetIDString() override { return "Ranvik.AskingWizard"; }
  AnsiString GetName() override { return "Asking Wizard"; }
  TWizardState GetState() override { return {}; }
  void Execute() override { vcl::ShowMessage("Really?"); }
  AnsiString GetAuthor() override { return "Ranvik tests"; }
  AnsiString GetComment() override { return "Waits for an answer"; }
  AnsiString GetPage() override { return "Other Tests"; }
  HICON GetGlyph() override { return 0; }
};

class TMenuWizard : public TNotifierObject<IOTAWizard> {
 public:
  AnsiString GetIDString() override { return "Ranvik.MenuWizard"; }
  AnsiString GetName() override { return "Menu Wizard"; }
  TWizardState GetState() override { return {}; }
  void Execute() override {}
};

void InitFirst() {
  Log("uFirst initialization, instance set: " + std::to_string(instance != 0));
}
void FinFirst() {
  Log("uFirst finalization");
}
// RANVIK_TEST_PACKAGE_FAIL names a step that raises, so tests can watch a failed load undone:
// "uSecond initialization" or "uSecond Register" (after its first wizard is registered).
bool Fails(const char* step) {
  const char* fail = std::getenv("RANVIK_TEST_PACKAGE_FAIL");
  return fail && std::string_view(fail) == step;
}

void InitSecond() {
  Log("uSecond initialization");
  if (Fails("uSecond initialization")) throw rtl::Exception("the test asked so");
}
void FinSecond() {
  Log("uSecond finalization");
}
void RegisterSecond() {
  Log("uSecond Register");
  RegisterPackageWizard(IPtr<IOTAWizard>(new TTestWizard));
  if (Fails("uSecond Register")) throw rtl::Exception("the test asked so");
  RegisterPackageWizard(IPtr<IOTAWizard>(new TAskingWizard));
  RegisterPackageWizard(IPtr<IOTAWizard>(new TMenuWizard));
}

const TPackageUnit units[] = {
    {"uFirst", InitFirst, FinFirst, nullptr},
    {"uSecond", InitSecond, FinSecond, RegisterSecond},
};
const char* const required[] = {"rtl100", "designide100"};

}  // namespace

#ifdef TEST_PACKAGE_HAS_RESOURCES
extern const unsigned char kTestPackageRes[];
extern const unsigned long kTestPackageRes_size;
#endif

extern "C" __attribute__((visibility("default"))) const TPackageInfo* GetPackageInfo() {
  static const TPackageInfo info = {
      kPackageInfoVersion,
#ifdef TEST_PACKAGE_RUNTIME_ONLY
      pfRunOnly,
#else
      pfDesignOnly,
#endif
      "RanvikTestPackage", "Ranvik test package", required, 2, units, 2,
#ifdef TEST_PACKAGE_HAS_RESOURCES
      kTestPackageRes,     kTestPackageRes_size,
#else
      nullptr,
      0,
#endif
      &instance,
  };
  return &info;
}
