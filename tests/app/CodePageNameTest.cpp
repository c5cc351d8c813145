// Names the code page cannot hold, on the real file system: a project in a folder named in
// Japanese under code page 1252 is refused with a sentence naming a code page that holds it
// (never opened as the folder "??" beside it), and opens and saves in its own folder under
// --codepage 932. The same for a main source, and for a member of a group.
#include <gtest/gtest.h>

#include "Harness.h"

namespace apptest {
namespace {

const std::string kNihon = "\xE6\x97\xA5\xE6\x9C\xAC";   // 日本
const std::string kHyouji = "\xE8\xA1\xA8\xE7\xA4\xBA";  // 表示
const std::string kWhy =
    "\"\xE6\x97\xA5\" (U+65E5) is not in code page 1252; run with --codepage 932, a code page "
    "that has it";

TEST(CodePageNames, AFolderTheCodePageCannotHoldIsRefusedNotTakenForAnother) {
  Workspace w;
  CopyTree(DemoSource(), w.Work() / kNihon);
  CopyTree(DemoSource(), w.Work() / "??");  // what "?" for each character would name
  const Tree before = TreeOf(w.Work());
  const std::string linux = (w.Work() / kNihon / "Demo.dproj").string();
  const std::string windows = "C:\\Work\\" + kNihon + "\\Demo.dproj";
  for (const std::string& given : {linux, windows}) {
    SCOPED_TRACE(given);
    const RunResult r = RunIde(w.Args("%s", {"--run", "Application Manifest", given}));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.LastErrLine(), "ranvik-ide: project file " + given + ": " + kWhy);
    EXPECT_TRUE(TreeOf(w.Work()) == before) << "a project file changed";
  }

  const RunResult saved =
      RunIde(w.Args("%s", {"--codepage", "932", "--run", "Application Manifest", linux}));
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(
      saved.ErrHas("Opened project " + windows + " (target C:\\Work\\" + kNihon + "\\Demo.exe)"))
      << saved.err;
  EXPECT_EQ(ReadBytes(w.Work() / kNihon / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(w.Work() / "??" / "Demo.exe.manifest"));
}

// A main source of that kind, named by the project or on the command line: the sentence, not
// "not found" for a file that is there.
TEST(CodePageNames, AMainSourceTheCodePageCannotHoldIsRefusedByName) {
  Workspace w;
  const fs::path folder = w.Work() / "App";
  CopyTree(DemoSource(), folder);
  std::string dproj = ReadBytes(folder / "Demo.dproj");
  for (const std::string from : {"<MainSource>Demo.dpr<", "Include=\"Demo.dpr\""}) {
    const std::size_t at = dproj.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    dproj.replace(
        at, from.size(),
        from[0] == '<' ? "<MainSource>" + kHyouji + ".dpr<" : "Include=\"" + kHyouji + ".dpr\"");
  }
  WriteBytes(folder / "Shown.dproj", dproj);
  fs::rename(folder / "Demo.dpr", folder / (kHyouji + ".dpr"));
  const std::string hyoujiWhy =
      "the character U+8868 is not in code page 1252; run with --codepage 932, a code page that "
      "has it";

  const RunResult byProject = RunIde(w.Args("", {"--list", (folder / "Shown.dproj").string()}));
  EXPECT_EQ(byProject.status, 2) << byProject.err;
  EXPECT_EQ(
      byProject.LastErrLine(),
      "ranvik-ide: C:\\Work\\App\\Shown.dproj: the main source <U+8868><U+793A>.dpr: " + hyoujiWhy);

  const std::string direct = (folder / (kHyouji + ".dpr")).string();
  const RunResult byName = RunIde(w.Args("", {"--list", direct}));
  EXPECT_EQ(byName.status, 2) << byName.err;
  EXPECT_EQ(byName.LastErrLine(),
            "ranvik-ide: project file " + direct +
                ": \"\xE8\xA1\xA8\" (U+8868) is not in code "
                "page 1252; run with --codepage 932, a code page that has it");
}

// A group's member of that kind is skipped and named, as any member that cannot be opened.
TEST(CodePageNames, AGroupMemberTheCodePageCannotHoldIsSkippedAndNamed) {
  Workspace w;
  const fs::path group = w.Work() / "Group";
  CopyTree(DemoSource(), group / "Demo");
  WriteBytes(group / "Two.groupproj",
             "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\"><ItemGroup>"
             "<Projects Include=\"Demo\\Demo.dproj\" /><Projects Include=\"" +
                 kNihon + "\\Demo.dproj\" /></ItemGroup></Project>");
  const RunResult r = RunIde(w.Args("", {"--list", (group / "Two.groupproj").string()}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(
      r.ErrHas("C:\\Work\\Group\\Two.groupproj: the member <U+65E5><U+672C>\\Demo.dproj: "
               "the character U+65E5 is not in code page 1252; run with --codepage 932, "
               "a code page that has it"))
      << r.err;
  EXPECT_TRUE(
      r.ErrHas("Opened project C:\\Work\\Group\\Demo\\Demo.dproj (target "
               "C:\\Work\\Group\\Demo\\Demo.exe)"))
      << r.err;
  EXPECT_EQ(r.LastErrLine(),
            "ranvik-ide: 1 project of the group could not be opened (named in the log)");
}

}  // namespace
}  // namespace apptest
