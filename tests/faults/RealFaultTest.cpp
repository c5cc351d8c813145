// Faults made for real rather than by the Windows layer's controls: writes cut short by a
// file-size limit, folders without write bits (for the superuser, whom the system lets through,
// and for an ordinary user, whom it stops), an output folder that vanishes while the dialog is
// open, an immutable or linked old manifest, a .res with a second embedded manifest, and typed
// accents. Each leaves every file whole, no temporary file, tells on the screen what Save could
// not do, and lets a later Save succeed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Road.h"
#include "ide/TestControls.h"
#include "res/ResFile.h"
#include "win/Windows.h"

namespace faults {
namespace {

const char* const kDialog = "Form shown: Application Manifest";
const char* const kOldManifest = "<old manifest/>\r\n";
const std::string kStillApplies =
    "Box shown: Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still applies: the file "
    "could not be saved with its manifest entry renamed. Save the project again once the file "
    "can be written.";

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

// The box names the manifest and why; the folder is not made, and ApplicationManifest.rc stays
// until a save writes the manifest.
TEST(VanishingFolder, NoManifestABoxAndTheDialogWaits) {
  Road road(false);
  BuildIntoBin(road.Disk().Demo());
  WriteBytes(road.Disk().Demo() / "ApplicationManifest.rc", "1 24 \"x\"\r\n");
  road.Ide().OpenFile("C:\\Work\\Demo\\Demo.dproj");
  ide::Project* project = road.Project();
  const fs::path bin = road.Disk().Demo() / "bin";

  bool waited = false;
  road.Run(Do([&](vcl::TCustomForm&) { fs::remove(bin); }) + Keys("%s{ENTER}") +
           Do([&](vcl::TCustomForm& front) {
             waited = front.ClassName() == "TfrmManifestForm";
             EXPECT_FALSE(fs::exists(bin));
             EXPECT_TRUE(fs::exists(road.Disk().Demo() / "ApplicationManifest.rc"));
             EXPECT_EQ(ide::SaveCount(road.Ide(), project), 1);
             EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
             fs::create_directory(bin);
           }) +
           Keys("%s"));
  EXPECT_TRUE(waited);
  EXPECT_EQ(road.WindowsShown(),
            (std::vector<std::string>{
                kDialog,
                "Box shown: Error: The manifest C:\\Work\\Demo\\bin\\Demo.exe.manifest could not "
                "be saved: no such folder. Your text "
                "is still in the editor: put that right and press Save again."}));
  EXPECT_EQ(ReadBytes(bin / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(road.Disk().Demo() / "ApplicationManifest.rc"));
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
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "bin" / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.res"), RenamedDemoRes());
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  for (const fs::path& folder : {road.Disk().Demo(), road.Disk().Demo() / "bin"})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A project file whose write bits are all off: the .dproj and .dpr hold what the disk holds
// and are not written, so they stop nothing; the .res, written by the save after the rename,
// is refused: the IDE says so in its own box, once though the final save is refused too, and
// the add-in says that the embedded manifest still applies. Once the bits are back the next
// pick writes it.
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
      isRes ? std::vector<std::string>{kDialog, box, kStillApplies}
            : std::vector<std::string>{kDialog};
  EXPECT_EQ(road.WindowsShown(), windows);
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.exe.manifest"), ManifestTemplate());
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
    std::vector<std::string> args{"--drive", "C:=" + disk_.path().string(),
                                  "--run",   "Application Manifest",
                                  "--keys",  script.string()};
    args.insert(args.end(), extra_.begin(), extra_.end());
    args.push_back((Demo() / "Demo.dproj").string());
    return testsupport::RunProgram(program_.string(), args, options);
  }
  void ExpectNoTemporaryFiles() {
    EXPECT_EQ(TemporaryFiles(disk_.path()), std::vector<std::string>{});
  }
  void ExpectSavedOnce() {
    EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
    EXPECT_EQ(ReadBytes(Demo() / "Demo.res"), RenamedDemoRes());
    ExpectNoTemporaryFiles();
  }

  TempDir disk_, scripts_;
  fs::path program_ = ProgramPath();
  std::vector<std::string> extra_;  // options before the project
  int runs_ = 0;
};

// The script ends while the dialog still waits: the program names it and exits 1.
void ExpectDialogWaited(const RunResult& r) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.ErrContains("Application Manifest")) << r.err;
}

// Each box of a run, in order.
std::vector<std::string> Boxes(const RunResult& r) {
  std::vector<std::string> boxes;
  for (const std::string& line : r.ErrLines())
    if (line.starts_with("Box shown: ")) boxes.push_back(line);
  return boxes;
}

// `ulimit -f` as a shell sets it, the signal left at its default: the program must not be
// killed by it. Below the manifest, the first write fails: a box says so, and the
// ApplicationManifest.rc in the project folder is still there. Between the manifest and the
// .res, the .res write fails: the IDE shows it once and the add-in says the embedded manifest
// still applies.
TEST_F(Program, AFileSizeLimitStopsTheFirstWriteOverIt) {
  WriteBytes(Demo() / "ApplicationManifest.rc", "1 24 \"Demo.exe.manifest\"\r\n");
  const Tree before = TreeOf(disk_.path());
  RunOptions limited;
  limited.fileSizeLimit = 1000;  // below the manifest and the .res
  const RunResult r = Run("%s{ENTER}", limited);
  ExpectDialogWaited(r);
  EXPECT_EQ(Boxes(r),
            std::vector<std::string>{
                "Box shown: Error: The manifest C:\\Work\\Demo\\Demo.exe.manifest could not be "
                "saved: cannot write: the file would pass the limit on the size of files. "
                "Your text is still in the editor: put that right and press Save again."})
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
  EXPECT_EQ(Boxes(res), (std::vector<std::string>{"Box shown: Error: " + why, kStillApplies}))
      << res.err;
  EXPECT_FALSE(res.ErrContains("renamed resource")) << res.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(Demo() / "ApplicationManifest.rc"));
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
  // Comments alone are no manifest Windows takes: Save asks, and Yes goes on.
  const RunResult r = Run("^a{DEL}{PASTE " + big + "}%s%y{ENTER}", limited);
  ExpectDialogWaited(r);
  EXPECT_TRUE(r.ErrContains("Saved project C:\\Work\\Demo\\Demo.dproj")) << r.err;
  EXPECT_TRUE(
      r.ErrContains("Box shown: Error: The manifest C:\\Work\\Demo\\Demo.exe.manifest "
                    "could not be saved: cannot write: the file would pass the limit on the size "
                    "of files."))
      << r.err;
  // The old manifest is there as it was: the new one was never put in its place.
  EXPECT_EQ(TreeOf(disk_.path()), before);
  ExpectNoTemporaryFiles();

  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSavedOnce();
}

// ---- What Save could not do, told on the screen ---------------------------------------------

// Sets the file's immutable flag for as long as it lives, as `chattr +i` does; clears it on
// every way out, so the temporary folder can go. Ok() is false where the process may not set it
// (no superuser) or the file system has no such flag.
class Immutable {
 public:
  // FS_IMMUTABLE_FL, or FS_APPEND_FL for a file that may only be appended to.
  explicit Immutable(const fs::path& file, int flag = FS_IMMUTABLE_FL) : file_(file), flag_(flag) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why_ = std::strerror(errno);
      return;
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      why_ = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
    } else {
      flags |= flag_;
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
        set_ = true;
      else
        why_ = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
    }
    ::close(fd);
  }
  ~Immutable() {
    if (!set_) return;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~flag_;
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool Ok() const { return set_; }
  const std::string& Why() const { return why_; }

 private:
  fs::path file_;
  int flag_;
  bool set_ = false;
  std::string why_;
};

// An old manifest or a script the system will neither replace nor delete whatever its mode
// (immutable, append-only): refused before anything is written, in the box a read-only one
// gets, with the flag named in the log; every file stays as it was.
struct Locked {
  const char* name;
  const char* file;  // in the project folder
  int flag;
  const char* why;  // in the log line
};

void PrintTo(const Locked& c, std::ostream* os) {
  *os << c.name;
}

class LockedFile : public Program, public ::testing::WithParamInterface<Locked> {};

TEST_P(LockedFile, IsRefusedBeforeAnythingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to set a file's flags";
  const Locked& c = GetParam();
  WriteBytes(Demo() / "Demo.exe.manifest", kOldManifest);
  WriteBytes(Demo() / "ApplicationManifest.rc", "1 24 \"Demo.exe.manifest\"\r\n");
  const Tree before = TreeOf(disk_.path());
  const std::string windowsName = std::string("C:\\Work\\Demo\\") + c.file;
  {
    const Immutable locked(Demo() / c.file, c.flag);
    if (!locked.Ok()) GTEST_SKIP() << "this file system does not take the flag: " << locked.Why();
    const RunResult r = Run("%s{ENTER}");
    ExpectDialogWaited(r);
    EXPECT_EQ(Boxes(r),
              std::vector<std::string>{"Box shown: Error: Cann't Delete file " + windowsName})
        << r.err;
    EXPECT_NE(r.err.find("Delete failed: " + windowsName + ": " + c.why), std::string::npos)
        << r.err;
    EXPECT_EQ(TreeOf(disk_.path()), before);
    ExpectNoTemporaryFiles();
  }
  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSavedOnce();
  EXPECT_FALSE(fs::exists(Demo() / "ApplicationManifest.rc"));
}

INSTANTIATE_TEST_SUITE_P(FlagsOfTheOldFiles, LockedFile,
                         ::testing::Values(Locked{"ImmutableManifest", "Demo.exe.manifest",
                                                  FS_IMMUTABLE_FL, "the file is immutable"},
                                           Locked{"AppendOnlyManifest", "Demo.exe.manifest",
                                                  FS_APPEND_FL, "the file may only be appended to"},
                                           Locked{"ImmutableScript", "ApplicationManifest.rc",
                                                  FS_IMMUTABLE_FL, "the file is immutable"},
                                           Locked{"AppendOnlyScript", "ApplicationManifest.rc",
                                                  FS_APPEND_FL,
                                                  "the file may only be appended to"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder named as the script is not passed over as no script: it is told as one that cannot
// be deleted, before anything is written, and the log says why.
TEST_F(Program, AFolderNamedAsTheScriptIsTold) {
  fs::create_directories(Demo() / "ApplicationManifest.rc");
  const Tree before = TreeOf(disk_.path());
  const RunResult r = Run("%s{ENTER}");
  ExpectDialogWaited(r);
  EXPECT_EQ(Boxes(r),
            std::vector<std::string>{
                "Box shown: Error: Cann't Delete file C:\\Work\\Demo\\ApplicationManifest.rc"})
      << r.err;
  EXPECT_NE(
      r.err.find("Delete failed: C:\\Work\\Demo\\ApplicationManifest.rc: a folder, not a file"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(TreeOf(disk_.path()), before);
}

// An old manifest that is a link gives way to the new file, as deleting it and creating the
// file would; what it pointed to, outside the project, is untouched. A .res that is a link is
// still written through it.
TEST_F(Program, ALinkedOldManifestGivesWayAndTheResStillWritesThroughItsLink) {
  const fs::path shared = disk_.path() / "Shared";
  fs::create_directories(shared);
  WriteBytes(shared / "Theirs.manifest", kOldManifest);
  fs::rename(Demo() / "Demo.res", shared / "Demo.res");
  fs::create_symlink("../../Shared/Theirs.manifest", Demo() / "Demo.exe.manifest");
  fs::create_symlink("../../Shared/Demo.res", Demo() / "Demo.res");

  const RunResult r = Run("%s");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Boxes(r), std::vector<std::string>{}) << r.err;
  EXPECT_FALSE(fs::is_symlink(Demo() / "Demo.exe.manifest"));
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_EQ(ReadBytes(shared / "Theirs.manifest"), kOldManifest);
  EXPECT_TRUE(fs::is_symlink(Demo() / "Demo.res"));
  EXPECT_EQ(ReadBytes(shared / "Demo.res"), RenamedDemoRes());
  ExpectNoTemporaryFiles();
}

// The one rename leaves a second manifest named 1, for another language: it still applies,
// and a box says so once the manifest is written.
TEST_F(Program, ASecondEmbeddedManifestInAnotherLanguageIsTold) {
  {
    res::ResFile file = res::ResFile::Open(Demo() / "Demo.res");
    const auto manifest = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
    ASSERT_TRUE(manifest);
    res::Entry german = file.entry(*manifest);
    german.languageId = 0x0407;
    const std::string text = "<german/>";
    ASSERT_TRUE(file.Add(german, std::vector<std::uint8_t>(text.begin(), text.end())));
    const std::vector<std::uint8_t> bytes = file.ToBytes();
    WriteBytes(Demo() / "Demo.res", std::string(bytes.begin(), bytes.end()));
  }
  const RunResult r = Run("%s{ENTER}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Boxes(r),
            std::vector<std::string>{
                "Box shown: Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still "
                "applies: it holds a second manifest entry named 1, for language 1031, which is "
                "not renamed."})
      << r.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
  const res::ResFile after = res::ResFile::Open(Demo() / "Demo.res");
  const auto left = after.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(left);
  EXPECT_EQ(after.entry(*left).languageId, 0x0407);
  EXPECT_TRUE(after.Find(res::ResId::Ordinal(24), res::ResId::FromName(u"2")));
  ExpectNoTemporaryFiles();
}

// A typed "é" is saved as UTF-8, which the template's declaration names; under code page 932 a
// typed "表" too.
TEST_F(Program, TypedAccentsAreSavedInTheEncodingTheManifestDeclares) {
  const RunResult r = Run("^{END}<!-- caf\xc3\xa9 -->%s");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate() + "<!-- caf\xc3\xa9 -->");

  // Code page 932 opens the same project from the same key script; the file is UTF-8 again.
  extra_ = {"--codepage", "932"};
  const RunResult jp = Run("^{END}<!-- \xe8\xa1\xa8 -->%s");
  EXPECT_EQ(jp.status, 0) << jp.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate() + "<!-- \xe8\xa1\xa8 -->");
  ExpectNoTemporaryFiles();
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
  EXPECT_EQ(ReadBytes(Demo() / "bin" / "Demo.exe.manifest"), ManifestTemplate());
  ExpectNoTemporaryFiles();
}

}  // namespace
}  // namespace faults
