// Hostile projects run through the built program: directives nested to exhaust the stack,
// properties that double, a file of 16 GB, an endless key script, a directive that names a
// file outside the project, a user's file that looks like a temporary one. Each is refused or
// ignored with a message naming the file (and the place or property), and nothing outside the
// project's folder changes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "Road.h"

namespace faults {
namespace {

const char* const kProgram = "program X;\r\nbegin\r\nend.\r\n";

// The parentheses balance, so only their depth can be at fault. "{$IF " fills columns 1 to 5 and
// the first parenthesis is at 6, so the 65th, the first beyond the limit of 64, is at 6 + 64 = 70:
// the 2:70 the table expects.
std::string DeepParens() {
  return "program X;\r\n{$IF " + std::string(11000, '(') + "1" + std::string(11000, ')') +
         "}{$E cpl}{$IFEND}\r\nbegin\r\nend.\r\n";
}

// Nesting without any parenthesis. Number n of the "not" words starts at column 4n + 2, so the
// 65th is at 262, as the table expects.
std::string ManyNots() {
  std::string text = "program X;\r\n{$IF";
  for (int i = 0; i < 60000; ++i) text += " not";
  return text + " Defined(X)}{$IFEND}\r\nbegin\r\nend.\r\n";
}

std::string Dproj(const std::string& properties) {
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
         "  <PropertyGroup>\n    <MainSource>X.dpr</MainSource>\n" +
         properties + "  </PropertyGroup>\n</Project>\n";
}

std::string Doubling() {
  std::string properties = "    <A>x</A>\n";
  for (int i = 0; i < 28; ++i) properties += "    <A>$(A)$(A)</A>\n";
  return Dproj(properties);
}

// Every file and folder below root with what tells one state of it from another (inode, size,
// change time) without reading it: a 16 GB file is in the picture too.
std::map<std::string, std::string> Picture(const fs::path& root) {
  std::map<std::string, std::string> picture;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Zeroed first, so a failed lstat leaves fixed values and not random ones. lstat describes a
    // link itself, not the file it points to.
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    // Keys are relative and use "/", which the test's check for "Work/Evil/" relies on. The inode
    // reveals a file replaced by a new one of the same name and size.
    picture[fs::relative(entry.path(), root).generic_string()] =
        std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  }
  return picture;
}

struct Hostile {
  const char* name;
  // Writes the project's files into its folder (C:\Work\Evil).
  std::function<void(const fs::path& folder)> make;
  std::vector<std::string> args;  // after --drive; "KEYS" is the key script's file
  // Written to the script file in each case, but the program sees it only where args holds "KEYS".
  std::string keys;
  // For the endless script it holds (16 << 20) + 1 bytes, one more than the 16 MB allowed.
  std::string input;  // stdin
  // In this table 2 means the input was refused, 1 that a group opened without one of its members,
  // and 0 that the run went through.
  int status;
  // Matched as a whole line, so the "ranvik-ide: " in front of a refusal and the two spaces before
  // "written" are part of it.
  std::string says;  // a whole line of stderr
};

void PrintTo(const Hostile& c, std::ostream* os) {
  *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, IsNamedAndNothingOutsideTheProjectChanges) {
  const Hostile& c = GetParam();
  // The scripts folder is apart from the disk, so the key file does not appear in the pictures.
  TempDir disk, scripts;
  const fs::path folder = disk.path() / "Work" / "Evil";
  fs::create_directories(folder);
  fs::create_directories(disk.path() / "Windows");
  // A bystander outside the project folder, there to show up in the comparison if a save strays to
  // it.
  WriteBytes(disk.path() / "Windows" / "notepad.exe.manifest", "another program's manifest");
  try {
    c.make(folder);
  } catch (const fs::filesystem_error& e) {
    // Growing a file to 16 GB can fail where the file system has a lower size limit; that says
    // nothing about the program, so the case is skipped.
    GTEST_SKIP() << "this file system cannot hold the case's files: " << e.what();
  }
  // Taken after make, so the project's own input files must come through unchanged too.
  const auto before = Picture(disk.path());
  WriteBytes(scripts.path() / "keys", c.keys);

  std::vector<std::string> args{"--drive", "C:=" + disk.path().string()};
  for (const std::string& arg : c.args)
    args.push_back(arg == "KEYS" ? (scripts.path() / "keys").string() : arg);
  RunOptions options;
  options.input = c.input;
  const RunResult r = RunIde(args, options);
  EXPECT_EQ(r.status, c.status) << r.err.substr(0, 2000);
  EXPECT_TRUE(r.ErrHas(c.says)) << r.err.substr(0, 2000);
  // The input has to be stopped by a limit, not by memory running out.
  EXPECT_FALSE(r.ErrContains("bad_alloc")) << r.err.substr(0, 2000);

  // What was there before is there still, untouched; what is new lies in the project folder.
  const auto after = Picture(disk.path());
  for (const auto& [path, state] : before) {
    const auto it = after.find(path);
    ASSERT_NE(it, after.end()) << path;
    // A folder's change time moves when a file is created in it, as a saved manifest does in
    // Work/Evil, so folders need only still exist.
    if (!fs::is_directory(disk.path() / path)) {
      EXPECT_EQ(it->second, state) << path;
    }
  }
  for (const auto& [path, state] : after) {
    if (!before.count(path)) {
      EXPECT_TRUE(path.starts_with("Work/Evil/")) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileInput,
    ::testing::Values(
        Hostile{"DeepParenthesesInADpr",
                [](const fs::path& f) { WriteBytes(f / "X.dpr", DeepParens()); },
                {"--list", "C:\\Work\\Evil\\X.dpr"},
                "",
                "",
                2,
                "ranvik-ide: C:\\Work\\Evil\\X.dpr:2:70: {$IF} expression nested more than 64 "
                "deep"},
        Hostile{"ManyNotsInTheMainSourceOfADproj",
                [](const fs::path& f) {
                  WriteBytes(f / "X.dproj", Dproj(""));
                  WriteBytes(f / "X.dpr", ManyNots());
                },
                {"--list", "C:\\Work\\Evil\\X.dproj"},
                "",
                "",
                2,
                "ranvik-ide: C:\\Work\\Evil\\X.dpr:2:262: {$IF} expression nested more than 64 "
                "deep"},
        Hostile{"ADeepMemberOfAGroupIsSkipped",
                [](const fs::path& f) {
                  // The broken member is listed before the good one, so the run must go on past
                  // it. Its message is expected without the program's name in front, unlike that
                  // of a refused file.
                  WriteBytes(f / "X.dpr", DeepParens());
                  WriteBytes(f / "Good.dpr", "program Good;\r\nbegin\r\nend.\r\n");
                  WriteBytes(f / "G.bpg",
                             "PROJECTS = X.exe Good.exe\r\nX.exe: X.dpr\r\nGood.exe: Good.dpr\r\n");
                },
                {"--list", "C:\\Work\\Evil\\G.bpg"},
                "",
                "",
                1,
                "C:\\Work\\Evil\\X.dpr:2:70: {$IF} expression nested more than 64 deep"},
        Hostile{"DoublingProperties",
                [](const fs::path& f) {
                  WriteBytes(f / "X.dproj", Doubling());
                  WriteBytes(f / "X.dpr", kProgram);
                },
                {"--list", "C:\\Work\\Evil\\X.dproj"},
                "",
                "",
                2,
                "ranvik-ide: C:\\Work\\Evil\\X.dproj:25:5: the property A expands to more than "
                "1048576 bytes (at $(A))"},
        Hostile{"ASixteenGigabyteMainSource",
                [](const fs::path& f) {
                  WriteBytes(f / "X.dpr", kProgram);
                  // The ull matters: 16 << 30 does not fit in a 32-bit int.
                  fs::resize_file(f / "X.dpr", 16ull << 30);  // sparse: no blocks written
                },
                {"--list", "C:\\Work\\Evil\\X.dpr"},
                "",
                "",
                2,
                "ranvik-ide: C:\\Work\\Evil\\X.dpr: larger than 64 MB, more than the IDE reads of "
                "such a file; not opened"},
        Hostile{"AnEndlessKeyScriptOnStdin",
                [](const fs::path& f) { WriteBytes(f / "X.dpr", kProgram); },
                {"--run", "Application Manifest", "--keys", "-", "C:\\Work\\Evil\\X.dpr"},
                "",
                std::string((16u << 20) + 1, 'a'),
                2,
                "ranvik-ide: key script on stdin: more than 16 MB, the most a key script may "
                "hold; refused"},
        Hostile{"AnExtensionThatClimbsOutOfTheProject",
                [](const fs::path& f) {
                  // Only the directive is ignored. The project still opens and Alt+S is still
                  // sent, so the expected status is 0.
                  WriteBytes(
                      f / "X.dpr",
                      "program X;\r\n{$E \\..\\..\\Windows\\notepad.exe}\r\nbegin\r\nend.\r\n");
                },
                {"--run", "Application Manifest", "--keys", "KEYS", "C:\\Work\\Evil\\X.dpr"},
                "%s",
                "",
                0,
                "C:\\Work\\Evil\\X.dpr:2:1: {$E \\..\\..\\Windows\\notepad.exe} ignored: the "
                "target's name may hold no folder, drive or \"..\""},
        Hostile{"AUsersFileNamedLikeATemporaryOne",
                [](const fs::path& f) {
                  WriteBytes(f / "X.dpr", kProgram);
                  WriteBytes(f / ".notes.txt.tmp-4000000-abcdef", "the user's notes");
                  // Has the form of a leftover from saving the very manifest this case writes, so
                  // a cleanup that goes by name alone would delete it. Both notes are in the first
                  // picture and must keep their inode, size and change time.
                  WriteBytes(f / ".X.exe.manifest.tmp-4000000-abcdef", "the user's too");
                },
                {"--run", "Application Manifest", "--keys", "KEYS", "C:\\Work\\Evil\\X.dpr"},
                "%s",
                "",
                0,
                "  written C:\\Work\\Evil\\X.exe.manifest"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
