// The program installed as Linux programs are: `cmake --install` into a scratch prefix, then run
// from another folder as an ordinary user, and its manual page read with `man -l`; and the
// program, built or installed, started from a folder that holds libraries of the names it
// loads, which it must never take from there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Harness.h"
#include "support/Tmux.h"

namespace apptest {
namespace {

constexpr uid_t kNobody = 65534;

// The program's path on PATH, or "" when there is none.
std::string Which(const std::string& program) {
  const RunResult r = testsupport::RunProgram("/bin/sh", {"-c", "command -v \"$0\"", program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// Runs the program from `folder` (as `uid` when given).
RunResult RunFrom(const fs::path& folder, const fs::path& program,
                  const std::vector<std::string>& args, RunOptions options) {
  std::vector<std::string> all{"-c", "cd \"$0\" && exec \"$@\"", folder.string(), program.string()};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunProgram("/bin/sh", all, options);
}

// Files named as every library the program, its package and the terminal front end load, in
// the folder the program is started from. A loader that searched that folder would take one and
// fail to start ("file too short").
void PlantDecoyLibraries(const fs::path& folder) {
  for (const char* name :
       {"libstdc++.so.6", "libc.so.6", "libm.so.6", "libgcc_s.so.1", "libncursesw.so.6",
        "libtinfo.so.6", "libranvik-platform.so", "libvcl-terminal.so", "RanvikD2007.so"})
    WriteBytes(folder / name, "not a library\n");
}

TEST(Loader, NeverTakesALibraryFromTheFolderTheProgramStartsIn) {
  TempDir tmp;
  PlantDecoyLibraries(tmp.path());
  RunOptions keys;
  keys.input = "~{TAB 2}~{ESC}";
  keys.env = {{"TMPDIR", tmp.path().string()}};
  const RunResult demo =
      RunFrom(tmp.path(), testsupport::ProgramPath(), {"--demo", "--keys", "-"}, keys);
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_TRUE(demo.ErrHas("Loaded package " + testsupport::PackageLibrary().string() +
                          ": Application Manifest Add-In by Velmor Drask"))
      << demo.err;
  EXPECT_TRUE(demo.ErrHas("  written C:\\Work\\Demo\\Demo.exe.manifest")) << demo.err;
}

TEST(Install, IntoAPrefixRunsFromAnyFolderAsAnyUserAndHasItsManualPage) {
  TempDir tmp;
  // Everyone may pass through the scratch folder to the prefix, as through /usr.
  fs::permissions(tmp.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path prefix = tmp.path() / "prefix";
  const RunResult install = testsupport::RunProgram(
      CMAKE_COMMAND, {"--install", testsupport::BinaryDir().string(), "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path program = prefix / "bin" / "ranvik-ide";
  const fs::path page = prefix / "share" / "man" / "man1" / "ranvik-ide.1";
  ASSERT_TRUE(fs::is_regular_file(program));
  ASSERT_TRUE(fs::is_regular_file(page));
  const Tree installed = TreeOf(prefix);

  // An ordinary user: as root, the nobody user; otherwise the user the suite runs as.
  RunOptions as;
  const bool root = geteuid() == 0;
  if (root) as.uid = kNobody, as.gid = kNobody;
  const fs::path home = tmp.path() / "home";
  fs::create_directories(home);
  if (root && chown(home.c_str(), kNobody, kNobody) != 0) FAIL() << "chown " << home;
  as.env = {{"TMPDIR", home.string()}, {"HOME", home.string()}};
  PlantDecoyLibraries(home);

  const RunResult list = RunFrom(home, program, {"--list"}, as);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Application Manifest"), std::string::npos) << list.out;
  EXPECT_TRUE(list.ErrHas("Loaded package " +
                          (prefix / "lib" / "ranvik" / "RanvikD2007.so").string() +
                          ": Application Manifest Add-In by Velmor Drask"))
      << list.err;

  // The demo from the installed copy, picked and saved, in the user's own scratch folder.
  as.input = "~{TAB 2}~{ESC}";
  const RunResult demo = RunFrom(home, program, {"--demo", "--keys", "-"}, as);
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_TRUE(demo.ErrHas("  written C:\\Work\\Demo\\Demo.exe.manifest")) << demo.err;
  bool saved = false;
  for (const auto& e : fs::directory_iterator(home))
    saved |= fs::is_regular_file(e.path() / "Work" / "Demo" / "Demo.exe.manifest");
  EXPECT_TRUE(saved) << "the demo's copy is in the user's TMPDIR";
  // Nothing was written next to the program.
  EXPECT_EQ(TreeOf(prefix), installed);

  // On a terminal the installed program loads the terminal's front end from its library folder
  // (as the suite's own user: the terminal is tmux's).
  if (testsupport::HaveTmux()) {
    const fs::path status = home / "status.txt";
    testsupport::Tmux tmux("ranvik-install", "ide");
    ASSERT_TRUE(tmux.Start(80, 24,
                           {"cd " + Quoted(home.string()) + " && TERM=xterm-256color TMPDIR=" +
                            Quoted(home.string()) + " " + Quoted(program.string()) +
                            " --demo 2>/dev/null; echo $? >" + Quoted(status.string())}));
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor("New Items", screen)) << screen;
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitFor("New Items", screen, false)) << screen;
    for (int i = 0; i < 100 && !ReadBytes(status).ends_with('\n'); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadBytes(status), "0\n");
  }

  // The manual page says what --help says.
  const std::string manProgram = Which("man");
  if (manProgram.empty())
    GTEST_SKIP() << "man is not installed (scripts/install-deps installs man-db)";
  RunOptions wide;
  wide.env = {{"MANWIDTH", "200"}, {"MANPAGER", "cat"}};
  const RunResult man = testsupport::RunProgram(manProgram, {"-l", page.string()}, wide);
  ASSERT_EQ(man.status, 0) << man.err;
  const RunResult help = testsupport::RunProgram(program.string(), {"--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* text :
       {"ranvik-ide [OPTIONS] [PROJECT | GROUP ...]", "--package FILE", "--drive L:=DIR",
        "--keys SCRIPT", "--snapshot-size COLSxROWS", "--demo", "{SNAPSHOT}"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_NE(man.out.find(text), std::string::npos) << text << " in:\n" << man.out;
  }
  if (!root) std::cout << "[ NOTE     ] run as the suite's own user (not root)\n";
}

// Both say what Save writes and where, the keys of the windows, where --demo puts its copy and
// that it is kept; the page has FILES and SEE ALSO.
TEST(ManualPage, SaysWhereFilesGoAndWhichKeysDoWhat) {
  const std::string manProgram = Which("man");
  ASSERT_FALSE(manProgram.empty()) << "man is not installed (scripts/install-deps installs man-db)";
  RunOptions wide;  // a paragraph a line, so no phrase is broken or hyphenated
  wide.env = {{"MANWIDTH", "1000"}, {"MANPAGER", "cat"}};
  const fs::path page = testsupport::BinaryDir() / "man" / "ranvik-ide.1";
  const RunResult man = testsupport::RunProgram(manProgram, {"-l", page.string()}, wide);
  ASSERT_EQ(man.status, 0) << man.err;
  const RunResult help = RunIde({"--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* text :
       {"<target>.manifest beside the executable", "C:\\Work\\Demo\\Demo.exe.manifest",
        "embedded manifest renamed (type 24, name 1 becomes \"2\")", "Ctrl+S", "Save All",
        "Save changes to project X?", "Alt+S", "Tab Tab Enter", "Esc, q",
        "$TMPDIR/ranvik-demo-XXXXXX/Work/Demo", "The copy is kept when the program ends",
        "--demo --list, which removes it"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text << " in:\n" << help.out;
    EXPECT_NE(man.out.find(text), std::string::npos) << text << " in:\n" << man.out;
  }
  for (const char* section : {"\nFILES\n", "\nSEE ALSO\n"})
    EXPECT_NE(man.out.find(section), std::string::npos) << section << " in:\n" << man.out;
  const std::size_t files = man.out.find("\nFILES\n");
  EXPECT_NE(man.out.find("--demo --list removes it again", files), std::string::npos) << man.out;
}

}  // namespace
}  // namespace apptest
