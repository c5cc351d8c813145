// Faults made for real rather than by the Windows layer's controls: writes cut short by a
// file-size limit, folders without write bits (for the superuser, whom the system lets through,
// and for an ordinary user, whom it stops), and an output folder that vanishes while the dialog
// is open. Each leaves every file whole, no temporary file, and lets a later Save succeed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Process.h"
#include "Road.h"
#include "win/Windows.h"

namespace faults {
namespace {

const char* const kDialog = "Form shown: Application Manifest";
const char* const kOldManifest = "<old manifest/>\r\n";

// Points the demo's output at a subfolder of the project folder.
void BuildIntoBin(const fs::path& demo) {
  const fs::path dproj = demo / "Demo.dproj";
  std::string text = ReadBytes(dproj);
  const std::string from = "<DCC_ExeOutput>.\\</DCC_ExeOutput>";
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), "<DCC_ExeOutput>bin\\</DCC_ExeOutput>");
  WriteBytes(dproj, text);
  fs::create_directory(demo / "bin");
}

void SetWriteBits(const fs::path& path, bool on) {
  const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(path, bits, on ? fs::perm_options::add : fs::perm_options::remove);
}

// ---- In the IDE's own process ---------------------------------------------------------------

TEST(VanishingFolder, NoManifestNoMessageAndTheDialogWaits) {
  Road road(false);
  BuildIntoBin(road.Disk().Demo());
  WriteBytes(road.Disk().Demo() / "ApplicationManifest.rc", "1 24 \"x\"\r\n");
  road.Ide().OpenFile("C:\\Work\\Demo\\Demo.dproj");
  ide::Project* project = road.Project();
  const fs::path bin = road.Disk().Demo() / "bin";

  bool waited = false;
  road.Run(Do([&](vcl::TCustomForm&) { fs::remove(bin); }) + Keys("%s") +
           Do([&](vcl::TCustomForm& front) {
             waited = front.ClassName() == "TfrmManifestForm";
             EXPECT_FALSE(fs::exists(bin));
             EXPECT_FALSE(fs::exists(road.Disk().Demo() / "ApplicationManifest.rc"));
             EXPECT_EQ(road.Ide().SaveCount(project), 1);
             EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
             fs::create_directory(bin);
           }) +
           Keys("%s"));
  EXPECT_TRUE(waited);
  EXPECT_EQ(road.WindowsShown(), std::vector<std::string>{kDialog});
  EXPECT_EQ(ReadBytes(bin / "Demo.exe.manifest"), Template());
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.res"), RenamedDemoRes());
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
}

// The superuser writes into a folder whatever its bits say; the Windows layer follows the
// system there (as Windows ignores a folder's read-only attribute for the files in it) and
// leaves the folder's bits alone.
TEST(ReadOnlyFolder, TheSuperuserStillSavesAndTheBitsStay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  Road road(false);
  BuildIntoBin(road.Disk().Demo());
  WriteBytes(road.Disk().Demo() / "bin" / "Demo.exe.manifest", kOldManifest);
  road.Ide().OpenFile("C:\\Work\\Demo\\Demo.dproj");
  SetWriteBits(road.Disk().Demo() / "bin", false);
  SetWriteBits(road.Disk().Demo(), false);

  road.Run(Keys("%s"));
  EXPECT_EQ(road.WindowsShown(), std::vector<std::string>{kDialog});
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "bin" / "Demo.exe.manifest"), Template());
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.res"), RenamedDemoRes());
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  for (const fs::path& folder : {road.Disk().Demo(), road.Disk().Demo() / "bin"})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A project file whose write bits are all off: the .dproj and .dpr hold what the disk holds
// and are not written, so they stop nothing; the .res, written by the save after the rename,
// is refused, and the IDE says so in its own box (for that save and the final one). Once the
// bits are back the next pick writes it.
class ReadOnlyProjectFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadOnlyProjectFile, IsNeverReplacedAndARefusalIsShown) {
  Road road;
  const fs::path file = road.Disk().Demo() / GetParam();
  SetWriteBits(file, false);
  const bool isRes = file.extension() == ".res";
  const std::string box =
      "Box shown: Error: C:\\Work\\Demo\\Demo.res: the file is read-only; make it writable, then "
      "try again.";
  const std::size_t unused = road.Run(Keys(isRes ? "%s{ENTER 2}" : "%s")).Remaining();
  EXPECT_EQ(unused, 0u);
  const std::vector<std::string> windows =
      isRes ? std::vector<std::string>{kDialog, box, box} : std::vector<std::string>{kDialog};
  EXPECT_EQ(road.WindowsShown(), windows);
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.exe.manifest"), Template());
  EXPECT_EQ(ReadBytes(file), ReadBytes(DemoSource() / GetParam()));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  // The summary lists only what reached the disk: no rename while the .res is refused.
  EXPECT_EQ(
      road.RunLogHas("  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""),
      !isRes);

  SetWriteBits(file, true);
  road.Run(Keys("%s"));
  EXPECT_EQ(road.WindowsShown(), std::vector<std::string>{kDialog});
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.res"), RenamedDemoRes());
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Each, ReadOnlyProjectFile,
                         ::testing::Values("Demo.dproj", "Demo.dpr", "Demo.res"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(name.find('.') + 1);
                         });

// ---- As a ranvik-ide process ----------------------------------------------------------------

// A demo copy for the program: C: is the disk, the key script lies outside it.
class Program : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::CopyTree(DemoSource(), disk_.path() / "Work" / "Demo"); }
  fs::path Demo() const { return disk_.path() / "Work" / "Demo"; }
  RunResult Run(const std::string& keys, const RunOptions& options = {}) {
    const fs::path script = scripts_.path() / ("keys" + std::to_string(runs_++));
    WriteBytes(script, keys);
    fs::permissions(scripts_.path(), fs::perms::all, fs::perm_options::add);
    return testsupport::RunProgram(
        program_.string(),
        {"--drive", "C:=" + disk_.path().string(), "--run", "Application Manifest", "--keys",
         script.string(), (Demo() / "Demo.dproj").string()},
        options);
  }
  void ExpectNoTemporaryFiles() {
    EXPECT_EQ(TemporaryFiles(disk_.path()), std::vector<std::string>{});
  }
  void ExpectSavedOnce() {
    EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), Template());
    EXPECT_EQ(ReadBytes(Demo() / "Demo.res"), RenamedDemoRes());
    ExpectNoTemporaryFiles();
  }

  TempDir disk_, scripts_;
  fs::path program_ = ProgramPath();
  int runs_ = 0;
};

// The script ends while the dialog still waits: the program names it and exits 1.
void ExpectDialogWaited(const RunResult& r) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.ErrContains("Application Manifest")) << r.err;
}

// `ulimit -f` as a shell sets it, the signal left at its default: the program must not be
// killed by it. Below the manifest, the first write fails; between the manifest and the .res,
// the .res write fails and the IDE shows it.
TEST_F(Program, AFileSizeLimitStopsTheFirstWriteOverIt) {
  const Tree before = TreeOf(disk_.path());
  RunOptions limited;
  limited.fileSizeLimit = 1000;  // below the manifest and the .res
  const RunResult r = Run("%s", limited);
  ExpectDialogWaited(r);
  EXPECT_TRUE(
      r.ErrHas("Write failed: C:\\Work\\Demo\\Demo.exe.manifest: cannot write: the file would "
               "pass the limit on the size of files."))
      << r.err;
  EXPECT_EQ(TreeOf(disk_.path()), before);
  ExpectNoTemporaryFiles();

  limited.fileSizeLimit = 2000;  // above the manifest, below the .res
  const RunResult res = Run("%s{ENTER 2}", limited);
  EXPECT_EQ(res.status, 0) << res.err;
  const std::string why =
      "C:\\Work\\Demo\\Demo.res: cannot write: the file would pass the limit on the size of "
      "files.";
  EXPECT_TRUE(res.ErrHas("Save of project C:\\Work\\Demo\\Demo.dproj failed: " + why)) << res.err;
  EXPECT_TRUE(res.ErrHas("Box shown: Error: " + why)) << res.err;
  EXPECT_FALSE(res.ErrContains("renamed resource")) << res.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), Template());
  EXPECT_EQ(ReadBytes(Demo() / "Demo.res"), before.at("Work/Demo/Demo.res"));
  ExpectNoTemporaryFiles();

  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSavedOnce();
}

TEST_F(Program, AFileSizeLimitStopsTheManifest) {
  WriteBytes(Demo() / "Demo.exe.manifest", kOldManifest);
  const Tree before = TreeOf(disk_.path());
  std::string big;
  while (big.size() < 8000) big += "<!-- a line of the manifest that is long enough -->\n";
  RunOptions limited;
  limited.fileSizeLimit = 4096;  // above the project's files, below the manifest
  const RunResult r = Run("^a{DEL}{PASTE " + big + "}%s", limited);
  ExpectDialogWaited(r);
  EXPECT_TRUE(r.ErrContains("Saved project C:\\Work\\Demo\\Demo.dproj")) << r.err;
  // The old manifest is there as it was: the new one was never put in its place.
  EXPECT_EQ(TreeOf(disk_.path()), before);
  ExpectNoTemporaryFiles();

  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSavedOnce();
}

// The first folder on the way down to `path` that users other than its owner cannot pass
// through, or "" when there is none.
fs::path ClosedToOthers(const fs::path& path) {
  fs::path closed;
  for (fs::path p = fs::absolute(path);; p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) closed = p;
    if (p == p.parent_path()) break;
  }
  return closed;
}

// An ordinary user whom the folder's bits stop.
class Unprivileged : public Program {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    if (const fs::path closed = ClosedToOthers(disk_.path().parent_path()); !closed.empty())
      GTEST_SKIP() << "the user nobody cannot enter " << closed
                   << ", which holds the temporary folders (set TMPDIR to a folder it can enter)";
    // The build may sit where only its owner can enter (a clone under a 0700 folder): nobody
    // runs a copy of the program, its package and its libraries from a folder it can reach.
    fs::permissions(programCopy_.path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    for (const auto& e : fs::directory_iterator(ProgramPath().parent_path())) {
      const std::string name = e.path().filename().string();
      if (name == "ranvik-ide" || (name.starts_with("lib") && name.ends_with(".so")) ||
          name == PackageLibrary().filename().string())
        fs::copy_file(e.path(), programCopy_.path() / name);
    }
    program_ = programCopy_.path() / "ranvik-ide";
    Program::SetUp();
    as_.uid = nobody->pw_uid;
    as_.gid = nobody->pw_gid;
    fs::permissions(disk_.path(), fs::perms::all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(disk_.path()))
      (void)::chown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  }
  TempDir programCopy_;
  RunOptions as_;
};

TEST_F(Unprivileged, AReadOnlyProjectFolderStopsTheProjectSave) {
  const Tree before = TreeOf(disk_.path());
  SetWriteBits(Demo(), false);
  ExpectDialogWaited(Run("%s", as_));
  EXPECT_EQ(TreeOf(disk_.path()), before);

  SetWriteBits(Demo(), true);
  const RunResult again = Run("%s", as_);
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSavedOnce();
}

TEST_F(Unprivileged, AReadOnlyOutputFolderShowsTheOldManifestItCannotDelete) {
  BuildIntoBin(Demo());
  WriteBytes(Demo() / "bin" / "Demo.exe.manifest", kOldManifest);
  (void)::chown((Demo() / "bin").c_str(), *as_.uid, *as_.gid);
  (void)::chown((Demo() / "bin" / "Demo.exe.manifest").c_str(), *as_.uid, *as_.gid);
  SetWriteBits(Demo() / "bin", false);
  const Tree before = TreeOf(disk_.path());

  const RunResult r = Run("%s{ENTER}", as_);
  ExpectDialogWaited(r);
  EXPECT_TRUE(
      r.ErrContains("Box shown: Error: Cann't Delete file C:\\Work\\Demo\\bin\\Demo.exe.manifest"))
      << r.err;
  EXPECT_EQ(TreeOf(disk_.path()), before);
  ExpectNoTemporaryFiles();

  SetWriteBits(Demo() / "bin", true);
  const RunResult again = Run("%s", as_);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadBytes(Demo() / "bin" / "Demo.exe.manifest"), Template());
  ExpectNoTemporaryFiles();
}

}  // namespace
}  // namespace faults
