// Output that does not arrive is a failure: the list, the help, the version and the key
// script's snapshots written into a full device or a pipe whose reader has gone end with a
// message and a non-zero status. And a demo whose copy fails leaves no scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "Harness.h"

namespace apptest {
namespace {

enum class Sink { DevFull, ClosedPipe };

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the program with standard output going to `sink` and standard error collected.
Outcome RunInto(Sink sink, const std::vector<std::string>& args) {
  int out = -1;
  int closedPipe[2] = {-1, -1};
  if (sink == Sink::DevFull) {
    out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (::pipe2(closedPipe, O_CLOEXEC) == 0) {
    ::close(closedPipe[0]);
    out = closedPipe[1];
  }
  if (out < 0) return {};
  // The runner starts the program as a shell would, with SIGPIPE's default: a write to a pipe
  // without a reader would kill a program that kept it; the program must see the failure and
  // say so either way.
  RunOptions options;
  options.outFd = out;
  const RunResult run = RunIde(args, options);
  ::close(out);
  Outcome o;
  o.status = run.status;
  o.err = run.err;
  return o;
}

struct LostCase {
  const char* name;
  std::vector<std::string> args;  // after the drive C: and the demo project
  bool withProject;
};

void PrintTo(const LostCase& c, std::ostream* os) {
  *os << c.name;
}

class LostOutput : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostOutput, FailsWithAMessage) {
  const LostCase& c = GetParam();
  TempDir dir;
  CopyTree(DemoSource(), dir.path() / "Work" / "Demo");
  WriteBytes(dir.path() / "keys.txt", "{SNAPSHOT}{CLOSE}");
  std::vector<std::string> args{"--drive", "C:=" + dir.path().string()};
  for (const std::string& a : c.args)
    args.push_back(a == "KEYS" ? (dir.path() / "keys.txt").string() : a);
  if (c.withProject) args.push_back((dir.path() / "Work" / "Demo" / "Demo.dproj").string());
  for (const auto& [sink, why] :
       {std::pair{Sink::DevFull, std::string("No space left on device")},
        std::pair{Sink::ClosedPipe, std::string("the program reading it has closed it")}}) {
    SCOPED_TRACE(sink == Sink::DevFull ? "/dev/full" : "closed pipe");
    const Outcome o = RunInto(sink, args);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("ranvik-ide: standard output could not be written: " + why +
                         "; what was written there is incomplete\n"),
              std::string::npos)
        << o.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LostOutput,
    ::testing::Values(LostCase{"List", {"--list"}, true}, LostCase{"Help", {"--help"}, false},
                      LostCase{"Version", {"--version"}, false},
                      LostCase{
                          "Snapshot", {"--keys", "KEYS", "--run", "Application Manifest"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The session itself went as the script said: the dialog opened and closed, no save.
TEST(LostOutput, TheSessionStillRanToItsEnd) {
  TempDir dir;
  CopyTree(DemoSource(), dir.path() / "Work" / "Demo");
  WriteBytes(dir.path() / "keys.txt", "{SNAPSHOT}%s");
  const Outcome o =
      RunInto(Sink::DevFull, {"--drive", "C:=" + dir.path().string(), "--keys",
                              (dir.path() / "keys.txt").string(), "--run", "Application Manifest",
                              (dir.path() / "Work" / "Demo" / "Demo.dproj").string()});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(ReadBytes(dir.path() / "Work" / "Demo" / "Demo.exe.manifest"), ManifestTemplate());
}

TEST(DemoCopy, ThatFailsLeavesNoScratchFolder) {
  TempDir dir;
  const fs::path source = dir.path() / "Source";
  CopyTree(DemoSource(), source);
  // A pipe cannot be copied (by root neither), so the copy fails part way.
  ASSERT_EQ(::mkfifo((source / "zz.pipe").c_str(), 0644), 0);
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  const RunResult r = RunIde(
      {"--demo", "--list"},
      {.input = "", .env = {{"RANVIK_DEMO_DIR", source.string()}, {"TMPDIR", tmp.string()}}});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.LastErrLine().find("ranvik-ide: cannot copy the demo project into " + tmp.string() +
                                 "/ranvik-demo-"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.LastErrLine().find("(the scratch folder is removed again)"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << fs::directory_iterator(tmp)->path();
}

}  // namespace
}  // namespace apptest
