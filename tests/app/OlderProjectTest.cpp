// The program on projects and groups of the IDEs before 2007: the targets their options give,
// the manifest saved beside them, the .dproj the first save writes, and the one project group.
#include <gtest/gtest.h>

#include "Harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define RANVIK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RANVIK_SANITIZED 1
#endif
#endif

namespace apptest {
namespace {

// The projects of tests/ide/data/Older copied to C:\Work\Older, each with the demo's .res.
struct OlderDisk {
  TempDir dir;
  fs::path older = dir.path() / "Work" / "Older";
  OlderDisk() {
    CopyTree(testsupport::DataDir("ide") / "Older", older);
    for (const char* project : {"Seven/Seven", "Bds/Studio", "Bare/Bare", "Cfg/Plug"})
      fs::copy_file(DemoSource() / "Demo.res", older / (std::string(project) + ".res"));
    // The add-in saves only beside an output folder that exists.
    fs::create_directories(dir.path() / "Work" / "Bin");
    fs::create_directories(older / "bin");
  }
  RunResult Run(const std::string& keys, std::vector<std::string> rest,
                const RunOptions& options = {}) {
    WriteBytes(dir.path() / "keys.txt", keys);
    std::vector<std::string> args{"--drive", "C:=" + dir.path().string(), "--keys",
                                  (dir.path() / "keys.txt").string()};
    args.insert(args.end(), rest.begin(), rest.end());
    return RunIde(args, options);
  }
};

// A path below C:\Work\Older written with "/" as a Windows path.
std::string Windows(const std::string& relative) {
  std::string out = "C:\\Work\\Older\\" + relative;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

struct SaveCase {
  const char* name;
  const char* given;     // below C:\Work\Older
  const char* project;   // the .dproj the first save writes, below C:\Work\Older
  const char* target;    // Windows path
  const char* manifest;  // below the scratch folder
  const char* from;      // the older file the options came from
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class OlderProjectSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(OlderProjectSave, PutsTheManifestBesideTheTargetAndWritesTheDproj) {
  const SaveCase& c = GetParam();
  OlderDisk disk;
  const fs::path dproj = disk.older / c.project;
  const std::string from = ReadBytes(disk.older / c.from);
  const RunResult r = disk.Run("%s", {"--run", "Application Manifest", disk.older / c.given});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string project = Windows(c.project);
  for (const std::string& line : {
           "Opened project " + project + " (target " + c.target + ")",
           std::string("Opened default project group ProjectGroup1 (1 project; no group file "
                       "until it is saved)"),
           "Wrote project file " + project + " (imported from " + Windows(c.from) + ")",
           "  written " + project,
           "  written " + std::string(c.target) + ".manifest",
       })
    EXPECT_TRUE(r.ErrHas(line)) << "missing log line: " << line << "\n" << r.err;
  EXPECT_EQ(ReadBytes(disk.dir.path() / c.manifest), ManifestTemplate());
  EXPECT_EQ(ReadBytes(disk.older / c.from), from);  // the older file stays as it was
  EXPECT_NE(ReadBytes(dproj).find("<MainSource>"), std::string::npos);
  EXPECT_FALSE(fs::exists(disk.older / "ProjectGroup1.groupproj"));

  // The next session opens the .dproj the first one wrote, for the same target.
  const RunResult again = disk.Run("", {"--list", disk.older / c.given});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(again.ErrHas("Opened project " + project + " (target " + c.target + ")"))
      << again.err;
  EXPECT_FALSE(again.ErrContains("Imported project")) << again.err;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OlderProjectSave,
    ::testing::Values(SaveCase{"DprWithDof", "Seven/Seven.dpr", "Seven/Seven.dproj",
                               R"(C:\Work\Bin\Seven.exe)", "Work/Bin/Seven.exe.manifest",
                               "Seven/Seven.dof"},
                      SaveCase{"DprWithBdsproj", "Bds/Studio.dpr", "Bds/Studio.dproj",
                               R"(C:\Work\Older\bin\Studio.exe)",
                               "Work/Older/bin/Studio.exe.manifest", "Bds/Studio.bdsproj"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OlderGroup, BpgOpensEveryMemberAndSavesTheActiveOne) {
  OlderDisk disk;
  const RunResult r = disk.Run("{SNAPSHOT}~%s{ESC}", {disk.older / "Delphi7.bpg"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           R"(Opened project group C:\Work\Older\Delphi7.bpg (3 projects))",
           R"(Opened project C:\Work\Older\Seven\Seven.dproj (target C:\Work\Bin\Seven.exe))",
           R"(Opened project C:\Work\Older\Cfg\Plug.dproj (target C:\Work\Older\Out Dir\Plug.cpl))",
           R"(Opened project C:\Work\Older\Pkg\Widgets.dproj (target C:\Bpl\Widgets100.bpl))",
           R"(  written C:\Work\Older\Seven\Seven.dproj)",
       })
    EXPECT_TRUE(r.ErrHas(line)) << "missing log line: " << line << "\n" << r.err;
  // The project manager shows the one group with its members under it.
  EXPECT_NE(r.out.find("Delphi7.bpg"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Seven.dproj (active)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Widgets.dproj"), std::string::npos) << r.out;
  EXPECT_EQ(ReadBytes(disk.dir.path() / "Work" / "Bin" / "Seven.exe.manifest"), ManifestTemplate());
  // Only the active project was saved.
  EXPECT_FALSE(fs::exists(disk.older / "Cfg" / "Plug.dproj"));
}

TEST(OlderGroup, BdsgroupNamesItsActiveProjectAndTheMemberItCannotOpen) {
  OlderDisk disk;
  const RunResult r =
      disk.Run("%s", {"--run", "Application Manifest", disk.older / "Studio.bdsgroup"});
  // The session runs with the members that opened; the status says one did not.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.LastErrLine(),
            "ranvik-ide: 1 project of the group could not be opened (named in the log)");
  for (const char* line : {
           R"(Opened project group C:\Work\Older\Studio.bdsgroup (2 projects))",
           R"(C:\Work\Older\Gone\Gone.bdsproj: file not found)",
           R"(Opened project C:\Work\Older\Bds\Studio.dproj (target C:\Work\Older\bin\Studio.exe))",
           R"(  written C:\Work\Older\Bare\Bare.exe.manifest)",
           R"(  written C:\Work\Older\Bare\Bare.dproj)",
       })
    EXPECT_TRUE(r.ErrHas(line)) << "missing log line: " << line << "\n" << r.err;
  EXPECT_EQ(ReadBytes(disk.older / "Bare" / "Bare.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(disk.older / "bin" / "Studio.exe.manifest"));
}

TEST(OneGroup, LooseProjectsJoinTheGroupGivenAndActiveNamesAMember) {
  OlderDisk disk;
  const RunResult r = disk.Run("{SNAPSHOT}~%s{ESC}",
                               {disk.older / "Plain" / "Plain.dpr", disk.older / "Delphi7.bpg",
                                "--active", disk.older / "Plain" / "Plain.dpr"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas(
      R"(Added project C:\Work\Older\Plain\Plain.dproj to project group C:\Work\Older\Delphi7.bpg)"))
      << r.err;
  EXPECT_NE(r.out.find("  Plain.dproj (active)"), std::string::npos) << r.out;
  EXPECT_EQ(ReadBytes(disk.older / "Plain" / "Plain.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(disk.dir.path() / "Work" / "Bin" / "Seven.exe.manifest"));
}

TEST(OneGroup, RefusedArguments) {
  OlderDisk disk;
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string kinds =
      "the IDE opens projects (.dproj, .dpr, .dpk, .bdsproj) and project groups (.groupproj, "
      ".bdsgroup, .bpg)";
  const Row rows[] = {
      {{disk.older / "README.txt"},
       R"(ranvik-ide: C:\Work\Older\README.txt: not a project or project group; )" + kinds},
      {{disk.older / "Delphi7.bpg", disk.older / "Studio.bdsgroup"},
       R"(ranvik-ide: two project groups given (C:\Work\Older\Delphi7.bpg and C:\Work\Older\Studio.bdsgroup): )"
       "the IDE holds one project group; open one, and name loose projects to add them to it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const RunResult r = disk.Run("", row.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.LastErrLine(), row.message) << r.err;
  }
}

// Out of file descriptors or not, every member of a large group is either opened or named in
// the log, and the status says when one was skipped.
TEST(OneGroup, NoMemberIsDroppedSilentlyWhenDescriptorsRunShort) {
#if defined(RANVIK_SANITIZED)
  // UndefinedBehaviorSanitizer probes memory through a pipe; without descriptors it reports
  // every catch of an exception as a bad object.
  GTEST_SKIP() << "the sanitizers need file descriptors of their own";
#endif
  TempDir dir;
  const int count = 60;
  std::string group = "<Project><ItemGroup>\n";
  for (int i = 0; i < count; ++i) {
    const std::string name = "P" + std::to_string(i);
    const fs::path folder = dir.path() / "Work" / name;
    fs::create_directories(folder);
    WriteBytes(folder / (name + ".dpr"), "program " + name + ";\nbegin\nend.\n");
    fs::copy_file(DemoSource() / "Demo.res", folder / (name + ".res"));
    group += "<Projects Include=\"" + name + "\\" + name + ".dpr\" />\n";
  }
  WriteBytes(dir.path() / "Work" / "Big.groupproj", group + "</ItemGroup></Project>\n");
  RunOptions options;
  options.openFileLimit = 40;
  const RunResult r = RunIde(
      {"--drive", "C:=" + dir.path().string(), "--list", dir.path() / "Work" / "Big.groupproj"},
      options);
  int opened = 0, named = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "P" + std::to_string(i);
    const std::string file = "C:\\Work\\" + name + "\\" + name;
    if (r.ErrHas("Opened project " + file + ".dproj (target " + file + ".exe)")) {
      ++opened;
    } else {
      for (const std::string& line : r.ErrLines())
        if (line.starts_with(file + ".dpr: ")) {
          ++named;
          break;
        }
    }
  }
  EXPECT_EQ(opened + named, count) << r.err;
  if (named) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.LastErrLine(), "ranvik-ide: " + std::to_string(named) +
                                   (named == 1 ? " project" : " projects") +
                                   " of the group could not be opened (named in the log)");
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace
}  // namespace apptest
