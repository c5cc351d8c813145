// The settings' items through the built program, driven by a key script: pick the item, choose
// As invoker and Long paths from the editor's menu, save; the file on disk holds the template
// with just those two settings changed, and the long paths' advice is in the messages.
#include <gtest/gtest.h>

#include <string>

#include "Harness.h"

namespace apptest {
namespace {

TEST(SettingsKeys, AsInvokerAndLongPathsAreSaved) {
  TempDir dir, scripts;
  const fs::path project = dir.path() / "Work" / "Demo";
  CopyTree(DemoSource(), project);
  WriteBytes(scripts.path() / "keys.txt", "~+{F10}ei{APPS}l%s{ESC}");
  const RunResult r =
      RunIde({"--drive", "C:=" + dir.path().string(), "--keys",
              (scripts.path() / "keys.txt").string(), (project / "Demo.dproj").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  std::string expected = ManifestTemplate();
  const std::string level = "\t\t<requestedExecutionLevel level=\"requireAdministrator\"";
  expected.replace(expected.find(level), level.size(),
                   "\t\t<requestedExecutionLevel level=\"asInvoker\"");
  expected.insert(expected.find("</assembly>"),
                  "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
                  "    <windowsSettings>\r\n"
                  "      <longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                  "WindowsSettings\">true</longPathAware>\r\n"
                  "    </windowsSettings>\r\n"
                  "  </application>\r\n");
  EXPECT_EQ(ReadBytes(project / "Demo.exe.manifest"), expected);
  EXPECT_TRUE(
      r.ErrContains("[Manifest Advice] C:\\Work\\Demo\\Demo.exe.manifest(42,7): Long "
                    "paths:"))
      << r.err;
  EXPECT_TRUE(r.ErrHas("  written C:\\Work\\Demo\\Demo.exe.manifest")) << r.err;
}

}  // namespace
}  // namespace apptest
