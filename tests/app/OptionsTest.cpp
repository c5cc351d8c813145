// The command line of the built program: help, version, the repository listing, and the errors
// that stop it before the IDE starts (one line naming the fault, exit status 2).
#include <gtest/gtest.h>

#include "Harness.h"

namespace apptest {
namespace {

TEST(CommandLine, HelpNamesEveryOptionAndTheKeySyntax) {
  const RunResult r = RunIde({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"--package FILE", "--drive L:=DIR", "--codepage N",
                           "--ppi N",        "--active PATH",  "--list",
                           "--run NAME",     "--keys SCRIPT",  "--demo",
                           "--help",         "--version",      "{TAB 2}",
                           "{CLICK name}",   "{CLOSE}",        "{SNAPSHOT}",
                           "%s is Alt+S",    "Example:",       "--snapshot-size COLSxROWS",
                           "focus: btnSave", "64x23",          "{RCLICK name}",
                           "{APPS}"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  // -h is --help, as users expect.
  const RunResult h = RunIde({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, r.out);
  const RunResult v = RunIde({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("ranvik-ide ", 0), 0u) << v.out;
}

TEST(CommandLine, ListPrintsTheRepositoryOneItemPerLine) {
  const RunResult r = RunIde({"--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  std::vector<std::string> fields;
  std::string field;
  for (char c : r.out.substr(0, r.out.size() - 1)) {
    if (c == '\t') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  ASSERT_EQ(fields.size(), 6u) << r.out;
  EXPECT_EQ(fields[0], "Other Files");
  EXPECT_EQ(fields[1], "Application Manifest");
  EXPECT_EQ(fields[2], "Velmor.ApplicationManifest");
  EXPECT_EQ(fields[3].rfind("Velmor Drask (", 0), 0u) << fields[3];
  EXPECT_EQ(fields[3].back(), ')');
  EXPECT_EQ(fields[4], "Application Manifest Add-In by Velmor Drask");
  EXPECT_EQ(fields[5], "0");
  EXPECT_NE(r.err.find("Loaded package "), std::string::npos) << r.err;
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  std::string keys;     // written to keys.txt when not empty; "@" in args names it
  std::string message;  // the last line of stderr, after "ranvik-ide: "
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineError, ExitsWithStatus2AndOneLineNamingTheFault) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir.path() / "keys.txt", c.keys);
  WriteBytes(dir.path() / "notes.txt", "not a package\n");
  CopyTree(DataDir() / "Library", dir.path() / "Library");
  std::vector<std::string> args;
  for (std::string a : c.args) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"@", (dir.path() / "keys.txt")},
                            {"%T", dir.path().string()}})
      if (auto at = a.find(from); at != std::string::npos) a.replace(at, from.size(), to);
    args.push_back(a);
  }
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 2) << r.err;
  std::string expected = "ranvik-ide: " + c.message;
  for (auto at = expected.find("%T"); at != std::string::npos; at = expected.find("%T"))
    expected.replace(at, 2, dir.path().string());
  EXPECT_EQ(r.LastErrLine(), expected) << r.err;
  EXPECT_EQ(r.err.find("Form shown"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineError,
    ::testing::Values(
        ErrorCase{
            "UnknownOption", {"--frobnicate"}, "", "unknown option '--frobnicate' (see --help)"},
        ErrorCase{"UnknownShortOption", {"-x"}, "", "unknown option '-x' (see --help)"},
        ErrorCase{"MissingValue", {"--ppi"}, "", "--ppi needs a value (see --help)"},
        ErrorCase{"BadNumber", {"--ppi", "lots"}, "", "--ppi: 'lots' is not a whole number"},
        ErrorCase{"NumberOutOfRange", {"--ppi=5"}, "", "--ppi: 5 is out of range (24 to 960)"},
        ErrorCase{
            "BadDrive", {"--drive", "C=/tmp"}, "", "--drive: 'C=/tmp' is not of the form L:=DIR"},
        ErrorCase{"MissingDriveFolder",
                  {"--drive", "C:=%T/nowhere"},
                  "",
                  "--drive C:=%T/nowhere: no such folder %T/nowhere"},
        ErrorCase{
            "UnknownCodePage",
            {"--codepage", "12345"},
            "",
            "--codepage 12345: Code page 12345 is not supported on this system (accepted: 874, "
            "932, 936, 949, 950, 1250 to 1258, 65001)"},
        ErrorCase{"MissingProject",
                  {"%T/Missing.dproj"},
                  "",
                  "project file %T/Missing.dproj: no such file"},
        ErrorCase{"FolderAsProject",
                  {"%T/Library"},
                  "",
                  "project file %T/Library: is a folder, not a file"},
        ErrorCase{"UnmappedDrive",
                  {R"(Q:\Work\X.dproj)"},
                  "",
                  R"(project file Q:\Work\X.dproj: drive Q: is not mapped)"},
        ErrorCase{
            "MissingPackage", {"--package", "%T/none.so"}, "", "package %T/none.so: no such file"},
        ErrorCase{
            "ListAndRun", {"--list", "--run", "x"}, "", "--list and --run cannot be used together"},
        ErrorCase{"UnknownItem",
                  {"--run", "Nothing Like It"},
                  "",
                  "--run Nothing Like It: the repository has no item of that name or ID string"},
        ErrorCase{"ActiveNotOpen",
                  {"--active", "%T/Library/Tools.dproj"},
                  "",
                  "--active %T/Library/Tools.dproj: not an open project (name it on the command "
                  "line too)"},
        ErrorCase{"KeyScriptMissing",
                  {"--keys", "%T/none.txt"},
                  "",
                  "key script %T/none.txt: no such file"},
        ErrorCase{"KeyScriptIsAFolder",
                  {"--keys", "%T/Library"},
                  "",
                  "key script %T/Library: is a folder, not a file"},
        // Its first read fails (EIO): that is no empty script.
        ErrorCase{"KeyScriptReadFails",
                  {"--keys", "/proc/self/mem"},
                  "",
                  "key script /proc/self/mem: cannot be read (Input/output error)"},
        ErrorCase{"KeyScriptBad",
                  {"--keys", "@"},
                  "ab{TABB}",
                  "%T/keys.txt:1:3: unknown key name {TABB}"},
        ErrorCase{"KeyScriptBadOnALaterLine",
                  {"--keys", "@"},
                  "~\r\n\u00e9{TAB}{TABB 2}",
                  "%T/keys.txt:2:7: unknown key name {TABB}"},
        ErrorCase{"KeyScriptTooLong",
                  {"--keys", "@"},
                  [] {
                    std::string keys;
                    for (int i = 0; i < 501; ++i) keys += "{TAB 1000}";
                    return keys;
                  }(),
                  "%T/keys.txt:1:5001: the script expands to more than 500000 steps (paste long "
                  "text with {PASTE text})"},
        ErrorCase{"BadSnapshotSize",
                  {"--snapshot-size", "80"},
                  "",
                  "--snapshot-size: '80' is not of the form COLUMNSxROWS (such as 80x24)"},
        ErrorCase{"SnapshotSizeTooSmall",
                  {"--snapshot-size", "80x2"},
                  "",
                  "--snapshot-size rows: 2 is out of range (5 to 1000)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, DemoFolderComesFromTheEnvironmentWhenSet) {
  TempDir dir;
  const RunResult missing =
      RunIde({"--demo", "--list"},
             {.input = "",
              .env = {{"RANVIK_DEMO_DIR", dir.path().string()}, {"TMPDIR", dir.path().string()}}});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.LastErrLine(), "ranvik-ide: demo project " +
                                       (dir.path() / "Demo.dproj").string() +
                                       " not found (set RANVIK_DEMO_DIR to its folder)");

  CopyTree(DemoSource(), dir.path() / "Other");
  WriteBytes(dir.path() / "Other" / "Main.pas", "unit Main;\r\n");  // marks this copy
  // A session, not --list, which removes its copy again.
  const RunResult found = RunIde({"--demo", "--keys", "-"},
                                 {.input = "{ESC}",
                                  .env = {{"RANVIK_DEMO_DIR", (dir.path() / "Other").string()},
                                          {"TMPDIR", dir.path().string()}}});
  ASSERT_EQ(found.status, 0) << found.err;
  bool copied = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("ranvik-demo-", 0) == 0)
      copied = ReadBytes(e.path() / "Work" / "Demo" / "Main.pas") == "unit Main;\r\n";
  EXPECT_TRUE(copied);
}

// --list only reads the demo's copy, so it leaves nothing behind, and says so.
TEST(CommandLine, DemoListRemovesItsCopy) {
  TempDir dir;
  const RunResult r =
      RunIde({"--demo", "--list"}, {.input = "", .env = {{"TMPDIR", dir.path().string()}}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Application Manifest"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(dir.path()))
      << "left behind: " << fs::directory_iterator(dir.path())->path();
  EXPECT_NE(r.LastErrLine().find(": --list keeps nothing"), std::string::npos) << r.err;
  EXPECT_TRUE(r.ErrContains("; --list removes the folder again)")) << r.err;
}

TEST(CommandLine, PackageThatIsNotALibraryIsRefusedNamingIt) {
  TempDir dir;
  WriteBytes(dir.path() / "notes.so", "not a package\n");
  const RunResult r = RunIde({"--package", (dir.path() / "notes.so").string()});
  EXPECT_EQ(r.status, 2) << r.err;
  const std::string last = r.LastErrLine();
  EXPECT_EQ(last.rfind("ranvik-ide: ", 0), 0u) << last;
  EXPECT_NE(last.find("notes.so"), std::string::npos) << last;
}

TEST(CommandLine, ProjectThatIsNotAProjectIsRefusedNamingIt) {
  TempDir dir;
  WriteBytes(dir.path() / "Broken.dproj", "<Project><PropertyGroup>");
  const RunResult r = RunIde({(dir.path() / "Broken.dproj").string()});
  EXPECT_EQ(r.status, 2) << r.err;
  const std::string last = r.LastErrLine();
  EXPECT_EQ(last.rfind("ranvik-ide: ", 0), 0u) << last;
  EXPECT_NE(last.find("Broken.dproj"), std::string::npos) << last;
}

}  // namespace
}  // namespace apptest
