// The program run as a process against faults of the machine: killed with SIGKILL in the
// middle of a save (strace injects it at a chosen system call), a file system that is full (a
// small tmpfs, for the superuser), a pipe or a device where a project file should be, and a
// messages log whose reader has gone. After each every user file is as it was or wholly new,
// no temporary file is left once the next save has run, and the messages say what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Road.h"

namespace faults {
namespace {

// A copy of the demo under a folder that is drive C: for the program, and its key scripts.
class Machine : public ::testing::Test {
 protected:
  void SetUp() override { Copy(disk_.path()); }
  void Copy(const fs::path& root) {
    root_ = root;
    testsupport::CopyTree(DemoSource(), Demo());
  }
  fs::path Demo() const { return root_ / "Work" / "Demo"; }
  std::vector<std::string> Args(const std::string& keys) {
    const fs::path script = scripts_.path() / ("keys" + std::to_string(runs_++));
    WriteBytes(script, keys);
    return {
        "--drive",       "C:=" + root_.string(),          "--run", "Application Manifest", "--keys",
        script.string(), (Demo() / "Demo.dproj").string()};
  }
  RunResult Run(const std::string& keys) { return RunIde(Args(keys)); }
  void ExpectSaved() {
    EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
    EXPECT_EQ(ReadBytes(Demo() / "Demo.res"), RenamedDemoRes());
    EXPECT_EQ(TemporaryFiles(root_), std::vector<std::string>{});
  }

  TempDir disk_, scripts_;
  fs::path root_;
  int runs_ = 0;
};

// strace's full path, "" when it is not installed or cannot trace here.
std::string Strace() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/strace";
    if (::access(path.c_str(), X_OK) != 0) continue;
    const RunResult r = testsupport::RunProgram(path, {"-f", "-o", "/dev/null", "/bin/true"});
    return r.status == 0 ? path : "";
  }
  return "";
}

struct Kill {
  const char* name;
  const char* syscall;    // the call the process is killed at, the first time it makes it
  bool manifestWritten;   // the manifest is complete by then
  std::size_t tempsLeft;  // named temporary files the kill leaves for the next save
};

void PrintTo(const Kill& k, std::ostream* os) {
  *os << k.name;
}

class KilledSave : public Machine, public ::testing::WithParamInterface<Kill> {};

// fsync: the manifest's temporary file is being written, unnamed, so nothing is left. renameat2:
// the .res is complete under a temporary name, about to replace the old one; that name is left,
// and the next save into the folder removes it.
TEST_P(KilledSave, LeavesEveryFileWholeAndTheNextSaveCleansUp) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is missing or cannot trace here";
  const Kill& k = GetParam();
  const Tree before = TreeOf(root_);
  std::vector<std::string> args = {"-f",
                                   "-o",
                                   "/dev/null",
                                   "-e",
                                   std::string("inject=") + k.syscall + ":signal=SIGKILL",
                                   ProgramPath().string()};
  for (const std::string& a : Args("%s")) args.push_back(a);
  const RunResult killed = testsupport::RunProgram(strace, args);
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;

  Tree expected = before;
  if (k.manifestWritten) expected["Work/Demo/Demo.exe.manifest"] = ManifestTemplate();
  Tree now = TreeOf(root_);
  const std::vector<std::string> temps = TemporaryFiles(root_);
  EXPECT_EQ(temps.size(), k.tempsLeft);
  for (const std::string& temp : temps) now.erase(temp);
  EXPECT_EQ(now, expected);

  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSaved();
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, KilledSave,
                         ::testing::Values(Kill{"WritingTheManifest", "fsync", false, 0},
                                           Kill{"ReplacingTheRes", "renameat2", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tmpfs with one page left: the manifest fits, the .res does not. The IDE names the full
// disk in its box; with room made, the next pick saves.
TEST_F(Machine, AFullDiskStopsTheResAndTheIdeSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  const fs::path mount = disk_.path() / "small";
  fs::create_directories(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount};
  Copy(mount);
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(mount.c_str(), &vfs), 0);
  const std::size_t page = vfs.f_bsize;
  const fs::path filler = mount / "filler";
  WriteBytes(filler, std::string(vfs.f_bavail * page - page, 'f'));
  ASSERT_EQ(::statvfs(mount.c_str(), &vfs), 0);
  ASSERT_EQ(vfs.f_bavail, 1u);
  const std::string res = ReadBytes(Demo() / "Demo.res");

  const RunResult r = Run("%s{ENTER 2}");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string why =
      "C:\\Work\\Demo\\Demo.res: cannot write: the disk is full; free some space, then "
      "try again.";
  EXPECT_TRUE(r.ErrHas("Box shown: Error: " + why)) << r.err;
  EXPECT_TRUE(r.ErrHas("Save of project C:\\Work\\Demo\\Demo.dproj failed: " + why)) << r.err;
  EXPECT_EQ(ReadBytes(Demo() / "Demo.res"), res);
  EXPECT_EQ(ReadBytes(Demo() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_EQ(TemporaryFiles(root_), std::vector<std::string>{});

  fs::remove(filler);
  const RunResult again = Run("%s");
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectSaved();
}

// A pipe where the .dproj or the .res should be is refused at once with a message, never
// read (which would wait for a writer for ever).
TEST_F(Machine, APipeIsNoProjectFile) {
  fs::remove(Demo() / "Demo.res");
  ASSERT_EQ(::mkfifo((Demo() / "Demo.res").c_str(), 0644), 0);
  RunOptions quick;
  quick.timeout = std::chrono::seconds(20);
  // Enter answers the box that says so, {CLOSE} the dialog.
  const RunResult noRes = RunIde(Args("~{CLOSE}"), quick);
  EXPECT_FALSE(noRes.timedOut);
  EXPECT_EQ(noRes.status, 0) << noRes.err;
  EXPECT_TRUE(
      noRes.ErrHas("C:\\Work\\Demo\\Demo.res: not a regular file; the project opens "
                   "without its resources"))
      << noRes.err;
  EXPECT_TRUE(
      noRes.ErrContains("Box shown: Error: The resources of the project "
                        "C:\\Work\\Demo\\Demo.dproj could not be read: / "
                        "C:\\Work\\Demo\\Demo.res: not a regular file. / "))
      << noRes.err;

  fs::remove(Demo() / "Demo.dproj");
  ASSERT_EQ(::mkfifo((Demo() / "Demo.dproj").c_str(), 0644), 0);
  const RunResult noProject = RunIde(Args(""), quick);
  EXPECT_FALSE(noProject.timedOut);
  EXPECT_EQ(noProject.status, 2);
  EXPECT_EQ(noProject.LastErrLine(), "ranvik-ide: project file " +
                                         (Demo() / "Demo.dproj").string() + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(Demo() / "Demo.dproj"));
}

// The messages log goes to a pipe nobody reads any more: the writes fail, the program goes on
// and saves.
TEST_F(Machine, AClosedLogPipeDoesNotStopTheSave) {
  const std::vector<std::string> args = Args("%s");
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  ::close(pipeFds[0]);
  RunOptions options;
  options.errFd = pipeFds[1];
  const RunResult run = RunIde(args, options);
  ::close(pipeFds[1]);
  ASSERT_FALSE(run.timedOut);
  // The runner gives a program killed by a signal the status 128 + the signal, as a shell does.
  ASSERT_LT(run.status, 128) << "killed by signal " << run.status - 128;
  EXPECT_EQ(run.status, 0);
  ExpectSaved();
}

}  // namespace
}  // namespace faults
