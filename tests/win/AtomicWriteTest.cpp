#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <climits>
#include <csignal>

#include "support/Disk.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id_ = win::AddFileObserver(
        [this](win::FileEvent e, const std::string& path) { events_.emplace_back(e, path); });
  }
  void TearDown() override { win::RemoveFileObserver(id_); }
  testsupport::DriveC dir_;
  int id_ = 0;
  std::vector<std::pair<win::FileEvent, std::string>> events_;
};

TEST_F(AtomicWriteTest, WritesANewFileAndReplacesAnOldOne) {
  dir_.MakeDir("Demo");
  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo\\Demo.exe.manifest", std::string_view("<xml/>")));
  const auto file = dir_.Root() / "Demo/Demo.exe.manifest";
  EXPECT_EQ(testsupport::ReadBytes(file), "<xml/>");
  EXPECT_EQ(ModeOf(file), 0644u);

  ::chmod(file.c_str(), 0600);
  const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
  ASSERT_TRUE(win::WriteFileAtomic("C:\\DEMO\\demo.EXE.manifest", bytes));  // matched by case
  EXPECT_EQ(testsupport::ReadBytes(file), "new");
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(dir_.List("Demo").size(), 1u);

  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo\\empty", std::string_view()));
  EXPECT_EQ(testsupport::ReadBytes(dir_.Root() / "Demo/empty"), "");

  const decltype(events_) expected{{win::FileEvent::Written, "C:\\Demo\\Demo.exe.manifest"},
                                   {win::FileEvent::Replaced, "C:\\DEMO\\demo.EXE.manifest"},
                                   {win::FileEvent::Written, "C:\\Demo\\empty"}};
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
}

TEST_F(AtomicWriteTest, LargeContentFromAFillFunction) {
  std::string big(3 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(win::WriteFileAtomic("C:\\big.res", [&](int fd) {
    win::WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(big.data()), big.size()));
  }));
  EXPECT_EQ(testsupport::ReadBytes(dir_.Root() / "big.res"), big);
}

// Every way a write can fail leaves the old content and no temporary file.
TEST_F(AtomicWriteTest, FailuresLeaveTheOriginalAndNoTemporaryFile) {
  const auto target = dir_.Write("Demo/Demo.res", "original", fs::perms{0640});
  dir_.MakeDir("Demo/Folder");
  struct Row {
    std::string name;
    std::function<void()> arrange;
    std::string path;
    std::function<void(int)> fill;
    std::uint32_t error;
  };
  const auto writeNew = [](int fd) {
    win::WriteAll(fd,
                  std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new!"), 4));
  };
  const Row rows[] = {
      {"fault creating the temporary file",
       [] {
         win::InjectFault({win::FileOp::CreateTemp, "demo.res", 1});
       },
       "C:\\Demo\\Demo.res", writeNew, win::ERROR_ACCESS_DENIED},
      {"fault writing the temporary file",
       [] {
         win::InjectFault({win::FileOp::WriteTemp, "", 1, win::ERROR_DISK_FULL});
       },
       "C:\\Demo\\Demo.res", writeNew, win::ERROR_DISK_FULL},
      {"fault renaming the temporary file",
       [] {
         win::InjectFault({win::FileOp::RenameTemp, "\\Demo\\", 1, win::ERROR_WRITE_FAULT});
       },
       "C:\\Demo\\Demo.res", writeNew, win::ERROR_WRITE_FAULT},
      {"fill throws a system error", [] {}, "C:\\Demo\\Demo.res",
       [](int fd) {
         win::WriteAll(
             fd, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("ha"), 2));
         throw std::system_error(ENOSPC, std::generic_category(), "write");
       },
       win::ERROR_DISK_FULL},
      {"fill throws something else", [] {}, "C:\\Demo\\Demo.res",
       [](int) { throw std::runtime_error("resource file cut short"); }, win::ERROR_WRITE_FAULT},
      {"fill throws no exception class", [] {}, "C:\\Demo\\Demo.res", [](int) { throw 42; },
       win::ERROR_WRITE_FAULT},
      {"fill writes to a closed descriptor", [] {}, "C:\\Demo\\Demo.res",
       [](int fd) {
         const int copy = ::dup(fd);
         ::close(copy);
         win::WriteAll(
             copy, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("x"), 1));
       },
       win::ERROR_WRITE_FAULT},
      {"a folder of that name", [] {}, "C:\\Demo\\Folder", writeNew, win::ERROR_ACCESS_DENIED},
      {"a missing folder", [] {}, "C:\\Demo\\Nope\\Demo.res", writeNew, win::ERROR_PATH_NOT_FOUND},
      {"not on a drive", [] {}, "Demo\\Demo.res", writeNew, win::ERROR_INVALID_NAME},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.arrange();
    events_.clear();
    EXPECT_FALSE(win::WriteFileAtomic(r.path, r.fill));
    EXPECT_EQ(win::GetLastError(), r.error) << win::LastErrorMessage();
    EXPECT_NE(win::LastErrorMessage().find(r.path), std::string::npos) << win::LastErrorMessage();
    EXPECT_EQ(testsupport::ReadBytes(target), "original");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(dir_.List("Demo").size(), 2u);  // Demo.res and Folder only
    EXPECT_TRUE(events_.empty());
    win::ClearFaults();
  }
  // Each fault was used up by its row: the same write now succeeds.
  EXPECT_TRUE(win::WriteFileAtomic("C:\\Demo\\Demo.res", std::string_view("new!")));
  EXPECT_EQ(testsupport::ReadBytes(target), "new!");
}

TEST_F(AtomicWriteTest, AFaultWithACountFailsThatManyWrites) {
  dir_.MakeDir("Demo");
  win::InjectFault({win::FileOp::RenameTemp, "manifest", 2});
  win::InjectFault({win::FileOp::CreateTemp, "manifest", 0});  // adds nothing
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo\\a.manifest", std::string_view("1")));
  EXPECT_TRUE(win::WriteFileAtomic("C:\\Demo\\a.res", std::string_view("1")));
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo\\A.MANIFEST", std::string_view("2")));
  EXPECT_TRUE(win::WriteFileAtomic("C:\\Demo\\a.manifest", std::string_view("3")));
  EXPECT_EQ(testsupport::ReadBytes(dir_.Root() / "Demo/a.manifest"), "3");
  EXPECT_EQ(dir_.List("Demo").size(), 2u);
}

TEST_F(AtomicWriteTest, AReadOnlyFileIsNotReplaced) {
  const auto target = dir_.Write("Demo.exe.manifest", "old", fs::perms{0444});
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo.exe.manifest", std::string_view("new")));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(win::LastErrorMessage(),
            "C:\\Demo.exe.manifest: the file is read-only; make it writable, then try again.");
  EXPECT_EQ(testsupport::ReadBytes(target), "old");
  EXPECT_EQ(dir_.List().size(), 1u);
  EXPECT_TRUE(events_.empty());
}

// A write cut short by the file size limit fails cleanly instead of leaving half a file.
TEST_F(AtomicWriteTest, FileSizeLimitFailsCleanly) {
  const auto target = dir_.Write("Demo.res", "original");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    const std::string big(64 * 1024, 'x');
    const bool ok = win::WriteFileAtomic("C:\\Demo.res", std::string_view(big));
    if (ok) ::_exit(11);
    ::_exit(win::GetLastError() == win::ERROR_DISK_FULL ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set, 11: reported success, 12: wrong reason";
  EXPECT_EQ(testsupport::ReadBytes(target), "original");
  EXPECT_EQ(dir_.List().size(), 1u);
}

// A write through a symbolic link replaces the file it points at; the link stays a link. The
// replaced file keeps its mode, and its owner and group where the process may set them.
TEST_F(AtomicWriteTest, ThroughALinkTheFileItPointsAtIsReplaced) {
  const auto real = dir_.Write("Shared/Demo.res", "old", fs::perms{0600});
  dir_.MakeDir("Demo");
  const auto link = dir_.Root() / "Demo/Demo.res";
  ASSERT_EQ(::symlink("../Shared/Demo.res", link.c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  }

  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo\\Demo.res", std::string_view("new")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../Shared/Demo.res");
  EXPECT_EQ(testsupport::ReadBytes(real), "new");
  EXPECT_EQ(ModeOf(real), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  } else {
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  EXPECT_EQ(dir_.List("Shared").size(), 1u);
  EXPECT_EQ(dir_.List("Demo").size(), 1u);
  const decltype(events_) expected{{win::FileEvent::Replaced, "C:\\Demo\\Demo.res"}};
  EXPECT_EQ(events_, expected);
}

// With replaceLink the link itself gives way to a new file, made as a new one (0644), and what
// it pointed to stays as it was, a read-only file or none at all.
TEST_F(AtomicWriteTest, ReplaceLinkPutsANewFileInPlaceOfTheLink) {
  const auto real = dir_.Write("Shared/App.exe.manifest", "theirs", fs::perms{0400});
  dir_.MakeDir("Demo");
  const auto link = dir_.Root() / "Demo/App.exe.manifest";
  ASSERT_EQ(::symlink("../Shared/App.exe.manifest", link.c_str()), 0);
  const auto dangling = dir_.Root() / "Demo/Gone.exe.manifest";
  ASSERT_EQ(::symlink("../Shared/nothing", dangling.c_str()), 0);

  for (const char* name : {"App.exe.manifest", "Gone.exe.manifest"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("C:\\Demo\\") + name;
    win::WriteOptions options;
    options.replaceLink = true;
    ASSERT_TRUE(win::WriteFileAtomic(path, std::string_view("mine"), options));
    const auto file = dir_.Root() / "Demo" / name;
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(testsupport::ReadBytes(file), "mine");
    EXPECT_EQ(ModeOf(file), 0644u);
  }
  EXPECT_EQ(testsupport::ReadBytes(real), "theirs");
  EXPECT_EQ(dir_.List("Shared"), std::vector<std::string>{"App.exe.manifest"});
  EXPECT_EQ(dir_.List("Demo"), (std::vector<std::string>{"App.exe.manifest", "Gone.exe.manifest"}));
  const decltype(events_) expected{{win::FileEvent::Replaced, "C:\\Demo\\App.exe.manifest"},
                                   {win::FileEvent::Replaced, "C:\\Demo\\Gone.exe.manifest"}};
  EXPECT_EQ(events_, expected);
}

// A file changed by another program since its identity was taken is not replaced; the
// identity a write reports is the one the disk then shows.
TEST_F(AtomicWriteTest, ReplaceOnlyRefusesAFileChangedMeanwhile) {
  const auto target = dir_.Write("Demo.dproj", "first");
  win::FileIdentity written;
  const auto read = win::GetFileIdentity("C:\\Demo.dproj");
  ASSERT_TRUE(read);
  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo.dproj", std::string_view("second"),
                                   {.replaceOnly = read, .written = &written}));
  EXPECT_EQ(win::GetFileIdentity("C:\\Demo.dproj"), written);
  EXPECT_NE(written, *read);

  // Rewritten in place by someone else, same size: the identity still tells.
  dir_.Write("Demo.dproj", "third!");
  EXPECT_FALSE(
      win::WriteFileAtomic("C:\\Demo.dproj", std::string_view("mine"), {.replaceOnly = written}));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_INVALID);
  EXPECT_EQ(win::LastErrorMessage(),
            "C:\\Demo.dproj: another program changed this file after the project was opened, so it "
            "was not overwritten; reopen the project to take those changes.");
  EXPECT_EQ(testsupport::ReadBytes(target), "third!");
  EXPECT_EQ(dir_.List().size(), 1u);

  // Deleted meanwhile: nothing is lost by writing it anew.
  fs::remove(target);
  EXPECT_TRUE(
      win::WriteFileAtomic("C:\\Demo.dproj", std::string_view("mine"), {.replaceOnly = written}));
  EXPECT_EQ(testsupport::ReadBytes(target), "mine");
}

TEST_F(AtomicWriteTest, APipeOrADeviceIsNotReplaced) {
  const auto fifo = dir_.Root() / "Demo.res";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo.res", std::string_view("x")));
  EXPECT_EQ(win::LastErrorMessage(), "C:\\Demo.res: not a regular file.");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir_.List().size(), 1u);
}

// A killed save may leave a named temporary file (between naming it and renaming it into
// place); the next write into that folder removes those whose process is gone, and nothing
// else: not a user's file of a look-alike name, not one whose process lives, not one with a
// second name.
TEST_F(AtomicWriteTest, StaleTemporaryFilesOfADeadProcessGo) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  auto temp = [](pid_t pid, const char* start) {
    return ".Demo.res.ranvik-tmp~" + std::to_string(pid) + "." + start + "-aB3dE9";
  };
  // The parent lives, but it did not start at tick 1: its id was taken by another process.
  const std::string stale[] = {temp(dead, "123"), temp(::getppid(), "1")};
  const std::string kept[] = {
      temp(::getpid(), "1"),  // this process's own
      ".notes.txt.tmp-4000000-abcdef",
      ".Demo.res.tmp-" + std::to_string(dead) + "-aB3dE9",
      "Demo.res.ranvik-tmp~" + std::to_string(dead) + ".1-aB3dE9",
      ".Demo.res.ranvik-tmp~" + std::to_string(dead) + ".1-short",
      ".Demo.res.ranvik-tmp~x.1-aB3dE9",
      ".Demo.res.ranvik-tmp~" + std::to_string(dead) + "-aB3dE9",
  };
  for (const std::string& name : stale) dir_.Write("Demo/" + name, "left by a killed save");
  for (const std::string& name : kept) dir_.Write("Demo/" + name, "not ours to remove");
  const std::string linked = temp(dead, "7");
  dir_.Write("Demo/" + linked, "a file with another name too");
  fs::create_hard_link(dir_.Root() / "Demo" / linked, dir_.Root() / "Demo" / "notes.txt");

  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo\\Demo.res", std::string_view("new")));
  for (const std::string& name : stale)
    EXPECT_FALSE(fs::exists(dir_.Root() / "Demo" / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_.Root() / "Demo" / name)) << name;
  EXPECT_TRUE(fs::exists(dir_.Root() / "Demo" / linked));
}

// A file created only where the name is free: one there before, or one another program makes
// while the write is held between its checks and its link, is kept and the write refused.
TEST_F(AtomicWriteTest, CreateOnlyNeverReplacesAFile) {
  dir_.MakeDir("Demo");
  win::WriteOptions createOnly;
  createOnly.createOnly = true;
  ASSERT_TRUE(win::WriteFileAtomic("C:\\Demo\\New.dproj", std::string_view("mine"), createOnly));
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo\\New.dproj", std::string_view("again"), createOnly));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  EXPECT_EQ(testsupport::ReadBytes(dir_.Root() / "Demo/New.dproj"), "mine");

  win::InjectFault(
      {.op = win::FileOp::RenameTemp, .pathContains = "Late.dproj", .count = 1, .hold = [&] {
         dir_.Write("Demo/Late.dproj", "theirs");
       }});
  EXPECT_FALSE(win::WriteFileAtomic("C:\\Demo\\Late.dproj", std::string_view("mine"), createOnly));
  win::ClearFaults();
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  EXPECT_EQ(testsupport::ReadBytes(dir_.Root() / "Demo/Late.dproj"), "theirs");
  EXPECT_EQ(dir_.List("Demo").size(), 2u);  // New.dproj and Late.dproj only
}

// Every failed write reaches the failure observers with its Windows path and reason, an
// unmapped drive with the option that maps it.
TEST_F(AtomicWriteTest, FailuresReachTheFailureObservers) {
  std::vector<std::string> lines;
  const int id = win::AddFailureObserver([&](const std::string& line) {
    lines.push_back(line);
    win::FileExists("C:\\nothing");  // an observer's own calls leave the reason alone
  });
  EXPECT_FALSE(win::WriteFileAtomic("D:\\Builds\\App\\App.exe.manifest", std::string_view("x")));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(win::WriteFileAtomic("C:\\ok.txt", std::string_view("x")));
  win::RemoveFailureObserver(id);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Write failed: D:\\Builds\\App\\App.exe.manifest: drive D: is not mapped; "
                       "map it with --drive D:=DIR."});
}

// A path the system takes is written and replaced however little room it leaves: the temporary
// file's name is cut only to the name limit, and never lengthens the path. Cases: a path ten
// bytes under the path limit, and a name at the name limit.
TEST_F(AtomicWriteTest, ALegalPathIsWrittenAndReplacedWhateverItsLength) {
  const std::size_t rootLength = dir_.Root().string().size();
  struct Case {
    const char* what;
    std::size_t pathLength;  // of the Linux path, 0 for a short folder
    std::size_t nameLength;
  };
  for (const Case& c : {Case{"ten bytes under the path limit", PATH_MAX - 1 - 10, 17},
                        Case{"a name at the name limit", 0, NAME_MAX}}) {
    SCOPED_TRACE(c.what);
    std::string windowsPath = "C:", relative;
    const std::size_t folderLength = c.pathLength ? c.pathLength - 1 - c.nameLength : rootLength;
    for (int i = 0; rootLength + relative.size() < folderLength; ++i) {
      const std::size_t room = folderLength - rootLength - relative.size() - 1;
      const std::string part(std::min<std::size_t>(room, 200), static_cast<char>('a' + i));
      relative += "/" + part;
      windowsPath += "\\" + part;
    }
    std::filesystem::create_directories(dir_.Root().string() + relative);
    const std::string name(c.nameLength, 'M');
    windowsPath += "\\" + name;
    const std::string linuxPath = dir_.Root().string() + relative + "/" + name;
    if (c.pathLength) {
      ASSERT_EQ(linuxPath.size(), c.pathLength);
    }
    ASSERT_TRUE(win::WriteFileAtomic(windowsPath, std::string_view("first")))
        << win::LastErrorMessage();
    ASSERT_TRUE(win::WriteFileAtomic(windowsPath, std::string_view("second")))
        << win::LastErrorMessage();
    EXPECT_EQ(testsupport::ReadBytes(linuxPath), "second");
  }
}

}  // namespace
