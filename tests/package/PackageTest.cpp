// The package as the IDE sees it: its definition, loading and listing, the wizard's identity, and
// unloading while a dialog is still held.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "PackageInfo.h"
#include "ide/TestControls.h"
#include "uVistaManifest.h"
#include "vcl/Classes.h"

// The units linked into this test read their resources from here; nothing registers a module
// for them, so they see a package without resources.
rtl::HMODULE HInstance = 0;

namespace pkgtest {
namespace {

const char* const kAuthor = "Velmor Drask (https://www.example.com/velmor-drask/)";
const char* const kDescription = "Application Manifest Add-In by Velmor Drask";

TEST(PackageDefinition, IsDesignTimeOnlyWithItsRequirementsAndUnitsInOrder) {
  void* library = dlopen(PackageLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* entry = reinterpret_cast<GetPackageInfoFunc*>(dlsym(library, kPackageInfoEntry));
  ASSERT_NE(entry, nullptr);
  const TPackageInfo* info = entry();
  EXPECT_EQ(info->version, kPackageInfoVersion);
  EXPECT_EQ(info->flags, std::uint32_t{pfDesignOnly});
  EXPECT_STREQ(info->name, "RanvikD2007");
  EXPECT_STREQ(info->description, kDescription);
  EXPECT_EQ(std::vector<std::string>(info->requiredPackages,
                                     info->requiredPackages + info->requiresCount),
            (std::vector<std::string>{"rtl100", "vcl100", "vclx100", "vclactnband100", "xmlrtl100",
                                      "designide100"}));
  ASSERT_EQ(info->unitCount, 4u);
  const char* const names[] = {"uVistaManifestRegister", "uVistaManifest", "uProjectResource",
                               "uManifestForm"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(info->units[i].name, names[i]);
    EXPECT_EQ(info->units[i].Register != nullptr, i == 0);
    EXPECT_EQ(info->units[i].finalization != nullptr, i == 1);
  }
  EXPECT_NE(info->resources, nullptr);
  EXPECT_GT(info->resourcesSize, 0u);
  EXPECT_NE(info->instance, nullptr);
  // The library exports its one entry and nothing a host could bind to by accident.
  EXPECT_EQ(dlsym(library, "_Z8Registerv"), nullptr);
  dlclose(library);
}

TEST(PackageLoading, ListsTheWizardOnOtherFilesWithItsIdentity) {
  Road s;
  const auto items = s.Ide().Repository();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].page, "Other Files");
  EXPECT_EQ(items[0].name, "Application Manifest");
  EXPECT_EQ(items[0].idString, "Velmor.ApplicationManifest");
  EXPECT_EQ(items[0].author, kAuthor);
  EXPECT_EQ(items[0].comment, kDescription);
  // The package carries no MANIFEST icon.
  EXPECT_EQ(items[0].glyph, HICON{0});
  EXPECT_EQ(s.Ide().PackageDescriptions(), std::vector<std::string>{kDescription});
}

TEST(Wizard, EveryInterfaceOfTheChainIsTheSameObjectAndTheStateIsEmpty) {
  const auto before = rtl::detail::LiveInterfacedObjects();
  {
    const IPtr<IOTAProjectWizard> wizard(new TVistaManifest);
    const void* expected = wizard.get();
    const auto same = [&](const TGUID& iid) {
      void* out = nullptr;
      EXPECT_EQ(wizard->QueryInterface(iid, &out), rtl::S_OK) << iid.ToString();
      EXPECT_EQ(out, expected) << iid.ToString();
      if (out) static_cast<IInterface*>(out)->_Release();
    };
    same(IOTAProjectWizard::IID);
    same(IOTARepositoryWizard::IID);
    same(IOTAWizard::IID);
    same(IOTANotifier::IID);
    same(IInterface::IID);
    EXPECT_FALSE(rtl::Supports<IOTAProject>(wizard));
    EXPECT_TRUE(wizard->GetState().Empty());
    EXPECT_EQ(wizard->GetGlyph(), HICON{0});
    // The identity does not depend on anything the IDE holds.
    EXPECT_EQ(wizard->GetIDString(), "Velmor.ApplicationManifest");
    EXPECT_EQ(wizard->GetAuthor(), kAuthor);
  }
  EXPECT_EQ(rtl::detail::LiveInterfacedObjects(), before);
}

TEST(PackageLoading, UnloadingFreesADialogStillHeld) {
  Road s;
  s.OpenApp("Proj\\App");
  const auto components = vcl::LiveComponents();
  const auto objects = ide::LiveObjects(s.Ide());

  // The script runs out while the dialog waits: the dialog never closed, so it is still held.
  EXPECT_THROW(s.Run("abc"), vcl::EInputExhausted);
  EXPECT_GT(vcl::LiveComponents(), components);
  EXPECT_TRUE(vcl::Screen->ModalStack().empty());

  s.Ide().UnloadPackages();
  EXPECT_EQ(vcl::LiveComponents(), components);
  EXPECT_EQ(ide::LiveObjects(s.Ide()), objects);
  EXPECT_TRUE(s.Ide().Repository().empty());
}

TEST(PackageLoading, ADialogStillHeldIsShownAgainAsItWas) {
  Road s;
  s.OpenApp("Proj\\App");
  const auto components = vcl::LiveComponents();

  EXPECT_THROW(s.Run("abc"), vcl::EInputExhausted);
  StepFrontEnd& again = s.Run("%c");
  ASSERT_EQ(again.Windows().size(), 1u);
  EXPECT_EQ(again.Windows()[0].memoText, "abc" + ManifestTemplate());
  EXPECT_EQ(vcl::LiveComponents(), components);
}

}  // namespace
}  // namespace pkgtest
