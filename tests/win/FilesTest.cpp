/*
 * Checks lookups, whole-file reads and deletions made through Windows paths against real files in
 * a Linux folder that stands for drive C:. Each test builds its own drive, acts through the win
 * functions, then compares the result, the last error and the disk. Observers and injected faults
 * are held outside the drive object, so tests remove or use up what they add.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Disk.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

TEST(FilesTest, ExistenceOfFilesAndFolders) {
  testsupport::DriveC dir;
  dir.Write("Out/App.exe", "MZ");
  EXPECT_TRUE(win::FileExists("C:\\Out\\App.exe"));
  EXPECT_TRUE(win::FileExists("C:\\out\\app.EXE"));
  EXPECT_FALSE(win::FileExists("C:\\Out"));
  EXPECT_FALSE(win::FileExists("C:\\Out\\Nope.exe"));
  // The reason tells how far the lookup got: the folder Out exists and only the name is missing
  // here, while a missing folder or an unmapped drive gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(win::FileExists("C:\\Nope\\App.exe"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(win::FileExists("Out\\App.exe"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
  EXPECT_FALSE(win::FileExists("Q:\\Out\\App.exe"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);

  EXPECT_TRUE(win::DirectoryExists("C:\\Out"));
  // Neither another case nor a trailing backslash changes the answer, and the bare drive root
  // counts as a folder.
  EXPECT_TRUE(win::DirectoryExists("C:\\OUT\\"));
  EXPECT_TRUE(win::DirectoryExists("C:\\"));
  EXPECT_FALSE(win::DirectoryExists("C:\\Out\\App.exe"));
  EXPECT_FALSE(win::DirectoryExists("C:\\Nope"));
}

TEST(FilesTest, ReadFileGivesTheBytesOrTheReason) {
  testsupport::DriveC dir;
  // The explicit length of 8 keeps the bytes after the embedded NUL; without it the string would
  // end after "bin".
  const std::string content("bin\0ary\xFF", 8);
  dir.Write("a.bin", content);
  dir.Write("locked.bin", content, fs::perms{0444});
  const auto bytes = win::ReadFile("C:\\A.BIN");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
  EXPECT_TRUE(win::ReadFile("C:\\locked.bin"));  // read-only files can be read

  dir.Write("empty", "");
  ASSERT_TRUE(win::ReadFile("C:\\empty"));
  // An empty file gives a present but empty result, which callers can tell from the absent result
  // of a failed read.
  EXPECT_TRUE(win::ReadFile("C:\\empty")->empty());

  EXPECT_FALSE(win::ReadFile("C:\\missing.bin"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(win::ReadFile("C:\\"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

TEST(DeleteFileTest, DeletesAndReportsIt) {
  testsupport::DriveC dir;
  const auto file = dir.Write("Demo/ApplicationManifest.rc", "1 24 \"x\"");
  std::vector<std::pair<win::FileEvent, std::string>> events;
  // The lambda holds a reference to the local vector, so the observer has to be removed before the
  // test returns.
  const int id = win::AddFileObserver(
      [&](win::FileEvent e, const std::string& path) { events.emplace_back(e, path); });
  EXPECT_TRUE(win::DeleteFile("C:\\demo\\applicationmanifest.RC"));
  win::RemoveFileObserver(id);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, win::FileEvent::Deleted);
  // The event carries the path as the caller spelled it, not the spelling on disk.
  EXPECT_EQ(events[0].second, "C:\\demo\\applicationmanifest.RC");
}

TEST(DeleteFileTest, RefusalsKeepTheirReason) {
  testsupport::DriveC dir;
  const auto readOnly = dir.Write("Demo/ro.rc", "keep", fs::perms{0444});
  const auto other = dir.Write("Demo/other.rc", "keep");
  dir.MakeDir("Demo/Folder.rc");
  int events = 0;
  const int id = win::AddFileObserver([&](win::FileEvent, const std::string&) { ++events; });

  struct Row {
    std::string path;
    std::uint32_t error;
    std::string message;
  };
  const Row rows[] = {
      {"C:\\Demo\\ro.rc", win::ERROR_ACCESS_DENIED,
       "C:\\Demo\\ro.rc: the file is read-only; make it writable, then try again."},
      {"C:\\Nope\\x.rc", win::ERROR_PATH_NOT_FOUND, "C:\\Nope\\x.rc: no such folder."},
      {"C:\\Demo\\ro.rc\\x", win::ERROR_PATH_NOT_FOUND, "C:\\Demo\\ro.rc\\x: no such folder."},
      {"C:\\Demo\\Folder.rc", win::ERROR_ACCESS_DENIED,
       "C:\\Demo\\Folder.rc: a folder, not a file."},
      {"Demo\\other.rc", win::ERROR_INVALID_NAME,
       "Demo\\other.rc: not an absolute path with a drive letter."},
  };
  // The check refuses what the deletion refuses, for the same reason.
  for (const auto remove : {&win::CheckDeleteFile, &win::DeleteFile}) {
    // Two functions over five rows make ten refusals. CheckDeleteFile goes first, and none of them
    // may raise an event or remove a file.
    for (const Row& r : rows) {
      EXPECT_FALSE(remove(r.path)) << r.path;
      EXPECT_EQ(win::GetLastError(), r.error) << r.path;
      EXPECT_EQ(win::LastErrorMessage(), r.message);
    }
  }
  // Any write bit makes a file deletable again.
  for (mode_t mode : {0400, 0000}) {
    ::chmod(readOnly.c_str(), mode);
    // Neither 0400 nor 0000 has a write bit, and the refusal holds even for root, whom the kernel
    // would let delete the file.
    EXPECT_FALSE(win::DeleteFile("C:\\Demo\\ro.rc"));
  }
  ::chmod(readOnly.c_str(), 0200);
  EXPECT_TRUE(win::DeleteFile("C:\\Demo\\ro.rc"));
  // Gone already (another program was quicker): deleted all the same, but not by us.
  EXPECT_TRUE(win::DeleteFile("C:\\Demo\\ro.rc"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  EXPECT_TRUE(fs::exists(dir.Root() / "Demo/Folder.rc"));
  EXPECT_EQ(testsupport::ReadBytes(other), "keep");
  // Just the one real deletion counts: the ten refusals, the two read-only attempts and the call
  // on the absent file add nothing.
  EXPECT_EQ(events, 1);
  win::RemoveFileObserver(id);
}

TEST(DeleteFileTest, InjectedFaultsFailTheMatchingPathsForTheirCount) {
  testsupport::DriveC dir;
  dir.Write("Demo/a.rc", "a");
  dir.Write("Demo/b.rc", "b");
  // The fragment matches regardless of case, so "A.RC" hits a.rc. With a count of 2 the first two
  // attempts fail and the third deletes the file.
  win::InjectFault({win::FileOp::Delete, "A.RC", 2, win::ERROR_WRITE_FAULT});
  EXPECT_TRUE(win::DeleteFile("C:\\Demo\\b.rc"));  // another path: not affected
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(win::DeleteFile("C:\\Demo\\a.rc"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_FAULT);
    EXPECT_TRUE(fs::exists(dir.Root() / "Demo/a.rc"));
  }
  EXPECT_TRUE(win::DeleteFile("C:\\Demo\\a.rc"));  // used up

  dir.Write("Demo/c.rc", "c");
  // A count of -1 is not used up by the three attempts below, so the fault must be cleared before
  // the deletion can succeed.
  win::InjectFault({win::FileOp::Delete, "", -1});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(win::DeleteFile("C:\\Demo\\c.rc"));
  // The fault named no error, and ERROR_ACCESS_DENIED is what it then reports.
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::ClearFaults();
  EXPECT_TRUE(win::DeleteFile("C:\\Demo\\c.rc"));
}

TEST(DeleteFileTest, TheCheckLeavesTheFileAndUsesUpAFault) {
  testsupport::DriveC dir;
  const auto file = dir.Write("Demo/a.manifest", "old");
  int events = 0;
  const int id = win::AddFileObserver([&](win::FileEvent, const std::string&) { ++events; });
  EXPECT_TRUE(win::CheckDeleteFile("C:\\demo\\A.MANIFEST"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  EXPECT_EQ(testsupport::ReadBytes(file), "old");
  EXPECT_EQ(events, 0);

  // The check alone consumes this single fault, so the second check passes.
  win::InjectFault({win::FileOp::Delete, "a.manifest", 1, win::ERROR_WRITE_FAULT});
  EXPECT_FALSE(win::CheckDeleteFile("C:\\Demo\\a.manifest"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_FAULT);
  EXPECT_TRUE(win::CheckDeleteFile("C:\\Demo\\a.manifest"));
  win::RemoveFileObserver(id);
}

// Without the rights to the folder the file cannot go; tried as an ordinary user, since the
// tests run as root.
TEST(DeleteFileTest, NoRightsToTheFolder) {
  testsupport::DriveC dir;
  const auto file = dir.Write("Locked/x.rc", "x");
  ::chmod(dir.Root().c_str(), 0755);
  ::chmod((dir.Root() / "Locked").c_str(), 0755);
  // An ordinary user can run the calls in this process. Mode 0555 takes away the write right that
  // removing a name needs, and 0755 is restored before returning so the folder can be emptied
  // again.
  if (::geteuid() != 0) {
    ::chmod((dir.Root() / "Locked").c_str(), 0555);
    EXPECT_FALSE(win::CheckDeleteFile("C:\\Locked\\x.rc"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(win::DeleteFile("C:\\Locked\\x.rc"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    ::chmod((dir.Root() / "Locked").c_str(), 0755);
    return;
  }
  // Root bypasses folder modes, and giving up root cannot be undone, so a child process does it.
  // Its exit code carries the result, as gtest failures recorded there would not reach the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    if (win::CheckDeleteFile("C:\\Locked\\x.rc")) ::_exit(13);
    const bool deleted = win::DeleteFile("C:\\Locked\\x.rc");
    ::_exit(deleted ? 11 : win::GetLastError() == win::ERROR_ACCESS_DENIED ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only if the child exited normally rather than by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: could not drop rights, 11: deleted, 12: other reason, 13: the check said yes";
  EXPECT_TRUE(fs::exists(file));
}

// A pipe or a device is no file to read: refused at once instead of waiting for a writer.
TEST(ReadFileTest, OnlyRegularFilesAreRead) {
  testsupport::DriveC dir;
  const auto fifo = dir.Root() / "Demo.dproj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Reading /dev/zero never reaches an end, so the link's target has to be recognised before any
  // reading.
  ASSERT_EQ(::symlink("/dev/zero", (dir.Root() / "Zero.res").c_str()), 0);
  std::vector<std::string> failures;
  const int id =
      win::AddFailureObserver([&](const std::string& line) { failures.push_back(line); });
  for (const char* path : {"C:\\Demo.dproj", "C:\\Zero.res"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(win::ReadFile(path));
    EXPECT_EQ(win::LastErrorMessage(), std::string(path) + ": not a regular file.");
    EXPECT_FALSE(win::GetFileIdentity(path));
  }
  win::RemoveFailureObserver(id);
  // Exactly two lines are expected: the failed GetFileIdentity calls do not reach the failure
  // observer, only the failed reads do.
  EXPECT_EQ(failures, (std::vector<std::string>{"Read failed: C:\\Demo.dproj: not a regular file.",
                                                "Read failed: C:\\Zero.res: not a regular file."}));
}

}  // namespace
