// Design-time packages built beside these tests: loaded, listed, run and unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "ide/TestControls.h"
#include "support/Steps.h"
#include "support/Throws.h"
#include "vcl/Forms.h"

namespace ide {

namespace {

using idetest::Sandbox;

// Tests read this before an Ide exists and again once it is gone, and compare the two readings
// with each other, not with zero, so objects that were alive before the test do not count against
// it.
std::int64_t RtlLive() {
  return rtl::detail::LiveInterfacedObjects();
}

// Position of the first log line equal to `line` (or containing it, with `partial`); -1 if none.
long Find(const Ide& ide, const std::string& line, bool partial = false) {
  // -1 sorts below every real position. An order check therefore first asserts that its earliest
  // line was found; after that, each EXPECT_LT against a later position also proves that the later
  // line is there. With init1 = 4 and a missing second line, 4 < -1 fails.
  const auto& lines = ide.LogLines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (partial ? lines[i].find(line) != std::string::npos : lines[i] == line)
      return static_cast<long>(i);
  return -1;
}

// Gives the message of the Error, so a test can compare the library path in it as well as the
// reason.
std::string LoadError(Ide& ide, const char* library) {
  return testsupport::ThrownMessage<Error>([&] { ide.LoadPackage(library); });
}

// Whether the library is still mapped in this process.
bool Mapped(const char* library) {
  // RTLD_NOLOAD maps nothing: it yields a handle only if the library is already resident. That
  // handle adds a reference of its own, so it has to be closed again, or the probe itself would
  // keep the library mapped.
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

using testsupport::FrontEndScope;
using testsupport::Step;
using testsupport::StepFrontEnd;

// Enter pressed in the front window `presses` times, then no more input.
std::vector<Step> Enters(std::size_t presses) {
  return std::vector<Step>(presses, Step(vcl::InputEvent(vcl::KeyInput{vcl::VK_RETURN, {}})));
}

TEST(Packages, LoadListRunUnload) {
  Sandbox sandbox;
  const std::int64_t rtlLive = RtlLive();
  std::int64_t live = 0;
  {
    Ide ide;
    // Taken before the project opens. The same number is expected after the wizard has run, with
    // the project still open, and again after the unload, so an object the wizard left behind
    // would show.
    live = ide::LiveObjects(ide);
    ide.OpenFile("C:\\Work\\App\\App.dproj");
    // The deletion expected below needs this file on the disk first.
    sandbox.Write("Work\\App\\ApplicationManifest.rc", "1 24 \"x.manifest\"\r\n");
    ide.LoadPackage(IDE_TEST_PACKAGE);
    const std::string loaded =
        std::string("Loaded package ") + IDE_TEST_PACKAGE + ": Ranvik test package";
    // Initializations in order (the module handle already set), then Register.
    const long init1 = Find(ide, "uFirst initialization, instance set: 1");
    const long init2 = Find(ide, "uSecond initialization");
    const long reg = Find(ide, "uSecond Register");
    ASSERT_GE(init1, 0);
    EXPECT_LT(init1, init2);
    EXPECT_LT(init2, reg);
    EXPECT_LT(reg, Find(ide, loaded));
    EXPECT_EQ(ide.PackageDescriptions(), std::vector<std::string>{"Ranvik test package"});

    // Repository wizards by page; the menu wizard is no repository wizard.
    const std::vector<RepositoryItem> items = ide.Repository();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].page, "Tests");
    EXPECT_EQ(items[0].name, "Test Wizard");
    EXPECT_EQ(items[0].idString, "Ranvik.TestWizard");
    EXPECT_EQ(items[0].author, "Ranvik tests");
    EXPECT_EQ(items[0].comment, "Comment from the package's resources");
    EXPECT_EQ(items[0].glyph, 0u);
    EXPECT_EQ(items[1].page, "Other Tests");
    // False means that no repository wizard answers to that text, whether the wizard is of another
    // kind or unknown altogether.
    EXPECT_FALSE(ide.RunWizard("Menu Wizard"));
    EXPECT_FALSE(ide.RunWizard("No Such Wizard"));

    // Running it renames the manifest entry and saves: the summary says what changed on disk.
    ASSERT_TRUE(ide.RunWizard("Ranvik.TestWizard"));
    // The run above picks the wizard by its idString; the next test passes its display name, and
    // both work.
    const long changes = Find(ide, "Changes on disk:");
    ASSERT_GE(changes, 0);
    EXPECT_GT(Find(ide, "  renamed resource in C:\\Work\\App\\App.res: type 24, name 1 -> \"2\""),
              changes);
    EXPECT_GT(Find(ide, "  replaced C:\\Work\\App\\App.res"), changes);
    EXPECT_EQ(Find(ide, "  replaced C:\\Work\\App\\App.dproj"), -1);  // unchanged: not written
    EXPECT_GT(Find(ide, "  written C:\\Work\\App\\Wizard.txt"), changes);
    EXPECT_GT(Find(ide, "  deleted C:\\Work\\App\\ApplicationManifest.rc"), changes);
    EXPECT_LT(Find(ide, "Saved project C:\\Work\\App\\App.dproj"), changes);
    // The same changes as data, each once, in the order they happened.
    using Kind = DiskChange::Kind;
    const auto ordinal = TOTAResourceId::FromInt;
    // Comparing the whole vector also catches an extra or repeated change. The four trailing
    // fields are the old type and name, then the new type and name; they stay empty for changes to
    // whole files.
    EXPECT_EQ(ide.LastChanges(),
              (std::vector<DiskChange>{
                  {Kind::Replaced, "C:\\Work\\App\\App.res", {}, {}, {}, {}},
                  {Kind::ResourceRenamed, "C:\\Work\\App\\App.res", ordinal(24), ordinal(1),
                   ordinal(24), TOTAResourceId::FromName("2")},
                  {Kind::Written, "C:\\Work\\App\\Wizard.txt", {}, {}, {}, {}},
                  {Kind::Deleted, "C:\\Work\\App\\ApplicationManifest.rc", {}, {}, {}, {}},
              }));
    EXPECT_EQ(ide::SaveCount(ide, ide.ProjectAt(0)), 1);
    EXPECT_EQ(ide::LiveObjects(ide), live);

    ide.UnloadPackages();
    // A wizard's code lives in the library's units, so it has to be destroyed before the first of
    // them finalizes. The units then finalize in the reverse of their initialization order, and
    // the unload is logged after that.
    const long destroyed = Find(ide, "Test Wizard destroyed");
    const long fin2 = Find(ide, "uSecond finalization");
    const long fin1 = Find(ide, "uFirst finalization");
    ASSERT_GE(destroyed, 0);
    EXPECT_LT(destroyed, fin2);
    EXPECT_LT(fin2, fin1);
    EXPECT_LT(fin1, Find(ide, std::string("Unloaded package ") + IDE_TEST_PACKAGE));
    EXPECT_TRUE(ide.Repository().empty());
    EXPECT_TRUE(ide.PackageDescriptions().empty());
    EXPECT_EQ(ide::LiveObjects(ide), live);
  }
  // Read outside the block, when the Ide and what it held are destroyed.
  EXPECT_EQ(RtlLive(), rtlLive);
}

TEST(Packages, ExceptionFromExecuteIsReportedAndTheIdeGoesOn) {
  Ide ide;
  ide.LoadPackage(IDE_TEST_PACKAGE);
  {
    StepFrontEnd keys(Enters(1));  // closes the error box
    // The scope is given the address of keys, so keys is declared first and outlives it.
    const FrontEndScope scope(&keys);
    // True says that the wizard was found and started, not that it succeeded: its exception ends
    // in the error box, which takes the one Enter.
    EXPECT_TRUE(ide.RunWizard("Test Wizard"));  // no project open: Execute raises
    // Nothing left over proves that the box did open and consumed the key.
    EXPECT_EQ(keys.Remaining(), 0u);
  }
  // The run is summed up before its error is logged, even when Execute raises.
  const long summary = Find(ide, "No changes on disk.");
  const long error = Find(ide, "Test Wizard needs an active project", true);
  ASSERT_GE(summary, 0);
  EXPECT_GT(error, summary);
  EXPECT_EQ(ide.Repository().size(), 2u);  // still there
}

TEST(Packages, ExhaustedInputIsNotSwallowed) {
  Ide ide;
  ide.LoadPackage(IDE_TEST_PACKAGE);
  StepFrontEnd keys(Enters(0));
  const FrontEndScope scope(&keys);
  // The script is empty, so the wizard's request for input raises EInputExhausted. Unlike the
  // ordinary exception in the test above, it has to leave RunWizard: an error box would need a key
  // to close it, and there is none. The summary is logged all the same.
  EXPECT_THROW(ide.RunWizard("Asking Wizard"), vcl::EInputExhausted);
  EXPECT_GE(Find(ide, "No changes on disk."), 0);
}

TEST(Packages, RefusedLibraries) {
  Ide ide;
  // Each refusal gives its own reason: a package that is not design-time, a library without
  // GetPackageInfo, and a path that cannot be loaded at all.
  EXPECT_EQ(LoadError(ide, IDE_TEST_RUNTIME_PACKAGE),
            std::string(IDE_TEST_RUNTIME_PACKAGE) + ": not a design-time package");
  EXPECT_EQ(LoadError(ide, IDE_TEST_NOT_A_PACKAGE),
            std::string(IDE_TEST_NOT_A_PACKAGE) + ": not a package (no GetPackageInfo)");
  const std::string missing = LoadError(ide, "/nonexistent/libNothing.so");
  // rfind with position 0 can match only at the start, so this is a prefix test; the text inside
  // the parentheses is left open.
  EXPECT_EQ(missing.rfind("/nonexistent/libNothing.so: cannot be loaded (", 0), 0u) << missing;
  EXPECT_TRUE(ide.Repository().empty());
  EXPECT_TRUE(ide.PackageDescriptions().empty());
  EXPECT_EQ(Find(ide, "uFirst initialization", true), -1);  // no unit of a refused package ran
  EXPECT_FALSE(Mapped(IDE_TEST_RUNTIME_PACKAGE));
  EXPECT_FALSE(Mapped(IDE_TEST_NOT_A_PACKAGE));
}

// A unit that fails while the package loads: what ran is undone in reverse, the wizards
// registered so far are released, and the library is closed, so a later load starts afresh.
TEST(Packages, AFailedLoadIsUndoneAndTheLibraryClosed) {
  // `step` is the value handed to the package and names the point where it fails; `error` is what
  // follows the library path in the message. `notRun` is null when no line has to be missing.
  struct Case {
    const char* step;
    const char* error;
    std::vector<std::string> undone;  // in this order
    const char* notRun;
  };
  // A unit whose initialization failed is not finalized, so only uFirst is undone in the first
  // case. When Register fails, both units are initialized, so both finalize, after the wizard
  // registered before the failure is destroyed.
  const std::vector<Case> cases = {
      {"uSecond initialization",
       ": initialization of unit uSecond failed: the test asked so",
       {"uFirst finalization"},
       "uSecond finalization"},
      {"uSecond Register",
       ": Register of unit uSecond failed: the test asked so",
       {"Test Wizard destroyed", "uSecond finalization", "uFirst finalization"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::int64_t rtlLive = RtlLive();
    {
      Ide ide;
      ASSERT_EQ(setenv("RANVIK_TEST_PACKAGE_FAIL", c.step, 1), 0);
      EXPECT_EQ(LoadError(ide, IDE_TEST_PACKAGE), std::string(IDE_TEST_PACKAGE) + c.error);
      // Has to be cleared before the second load further down, which must succeed.
      unsetenv("RANVIK_TEST_PACKAGE_FAIL");
      long last = -1;
      // Since last starts at -1, a missing line fails as well: -1 > -1 is false. Each later line
      // must then stand beyond the one before it.
      for (const std::string& line : c.undone) {
        const long at = Find(ide, line);
        EXPECT_GT(at, last) << line;
        last = at;
      }
      if (c.notRun) {
        EXPECT_EQ(Find(ide, c.notRun), -1);
      }
      // These checks have to come before the second load, which logs this line, fills both lists
      // and maps the library again.
      EXPECT_EQ(Find(ide, "Loaded package", true), -1);
      EXPECT_TRUE(ide.Repository().empty());
      EXPECT_TRUE(ide.PackageDescriptions().empty());
      EXPECT_FALSE(Mapped(IDE_TEST_PACKAGE));

      ide.LoadPackage(IDE_TEST_PACKAGE);
      EXPECT_EQ(ide.Repository().size(), 2u);
    }
    // The Ide's end unloaded the second, successful load, so the object count and the mapping are
    // back where they began.
    EXPECT_EQ(RtlLive(), rtlLive);
    EXPECT_FALSE(Mapped(IDE_TEST_PACKAGE));
  }
}

TEST(Packages, LoadingTheSamePackageTwiceIsRefused) {
  Ide ide;
  ide.LoadPackage(IDE_TEST_PACKAGE);
  // The path appears twice: as it was asked for now, and as it was loaded before.
  EXPECT_EQ(LoadError(ide, IDE_TEST_PACKAGE),
            std::string(IDE_TEST_PACKAGE) + ": already loaded as " + IDE_TEST_PACKAGE);
  EXPECT_EQ(ide.Repository().size(), 2u);
  ide.UnloadPackages();
  ide.LoadPackage(IDE_TEST_PACKAGE);  // after an unload it loads afresh
  EXPECT_EQ(ide.Repository().size(), 2u);
}

TEST(Packages, IdeEndUnloadsPackages) {
  std::vector<std::string> lines;
  {
    Ide ide;
    // Lines logged while the Ide is being destroyed cannot be read from it afterwards, so they are
    // copied into a vector that is declared before it and outlives it.
    ide.OnLog = [&](const std::string& line) { lines.push_back(line); };
    ide.LoadPackage(IDE_TEST_PACKAGE);
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string("Unloaded package ") + IDE_TEST_PACKAGE);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "uFirst finalization"), lines.end());
}

}  // namespace
}  // namespace ide
