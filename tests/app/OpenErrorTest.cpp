// A project whose resource file the IDE refuses when it opens the project is told on the
// screen: one error box per project, before any other window, besides the line in the log.
// Without a window to show it in (--list) the log line is the report.
#include <gtest/gtest.h>

#include "Harness.h"

namespace apptest {
namespace {

std::string Box(const std::string& project, const std::string& why) {
  return "Box shown: Error: The resources of the project " + project + " could not be read: / " +
         why +
         ". / The project is open without them, and the IDE does not write that file. Correct "
         "or replace it, then open the project again.";
}

// A resource file of `entries` minimal entries (a 32-byte header, no data), after the empty one.
std::string ManyEntries(std::size_t entries) {
  std::string entry("\0\0\0\0\x20\0\0\0\xFF\xFF\x0A\0\xFF\xFF\x01\0", 16);
  entry += std::string(16, '\0');
  std::string file("\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0", 16);
  file += std::string(16, '\0');
  file.reserve(file.size() + entries * entry.size());
  for (std::size_t i = 0; i < entries; ++i) file += entry;
  return file;
}

struct OpenCase {
  const char* name;
  std::string res;  // the demo's .res replaced by these bytes; "" keeps the demo's
  std::string why;  // what the box says after the file's name; "" for no box
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedResources : public ::testing::TestWithParam<OpenCase> {};

TEST_P(RefusedResources, AreToldInOneBoxBeforeTheDialog) {
  const OpenCase& c = GetParam();
  TempDir dir;
  const fs::path demo = dir.path() / "Work" / "Demo";
  CopyTree(DemoSource(), demo);
  if (!c.res.empty()) WriteBytes(demo / "Demo.res", c.res);
  const std::string res = ReadBytes(demo / "Demo.res");
  // Enter answers the box when there is one; {CLOSE} closes the dialog.
  WriteBytes(dir.path() / "keys.txt", c.why.empty() ? "{CLOSE}" : "~{CLOSE}");
  const RunResult r =
      RunIde({"--drive", "C:=" + dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
              "--run", "Application Manifest", (demo / "Demo.dproj").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> shown;
  for (const std::string& line : r.ErrLines())
    if (line.starts_with("Box shown:") || line.starts_with("Form shown:")) shown.push_back(line);
  std::vector<std::string> expected;
  if (!c.why.empty()) {
    expected.push_back(Box("C:\\Work\\Demo\\Demo.dproj", "C:\\Work\\Demo\\Demo.res: " + c.why));
    EXPECT_TRUE(r.ErrHas("C:\\Work\\Demo\\Demo.res: " + c.why +
                         "; the project opens without its resources"))
        << r.err;
  }
  expected.push_back("Form shown: Application Manifest");
  EXPECT_EQ(shown, expected) << r.err;
  EXPECT_EQ(r.err.find("not used"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(demo / "Demo.res"), res);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedResources,
    ::testing::Values(
        OpenCase{"Readable", "", ""},
        OpenCase{"NotAResourceFile", "not a resource file at all, just text\r\n",
                 "offset 0x0: not a 32-bit resource file: it does not start with the empty "
                 "32-byte entry"},
        OpenCase{"Truncated",
                 std::string("\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0", 16) +
                     std::string(16, '\0') + std::string("\x10\0\0\0", 4),
                 "entry 0 at offset 0x20: truncated: an entry header needs at least 32 bytes, 4 "
                 "remain"},
        OpenCase{"TooManyEntries", ManyEntries(1'000'001),
                 "entry 1000000 at offset 0x1e84820: too many entries: a resource file may "
                 "hold at most 1000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each project of a group that opens without its resources has its own box, in the group's
// order; --list shows no window, and says it in the log alone.
TEST(RefusedResources, EachProjectOfAGroupIsToldOnceAndListOnlyLogs) {
  TempDir dir;
  const fs::path group = dir.path() / "Work" / "Group";
  CopyTree(DataDir() / "Group", group);
  WriteBytes(group / "App1" / "App1.res", "bad");
  fs::copy_file(DemoSource() / "Demo.res", group / "App2" / "App2.res");
  WriteBytes(group / "App3" / "App3.res", "also bad");
  WriteBytes(dir.path() / "keys.txt", "~~{ESC}");
  const std::vector<std::string> common{"--drive", "C:=" + dir.path().string()};
  std::vector<std::string> args = common;
  args.insert(args.end(),
              {"--keys", (dir.path() / "keys.txt").string(), (group / "Group.groupproj").string()});
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> shown;
  for (const std::string& line : r.ErrLines())
    if (line.starts_with("Box shown:") || line.starts_with("Form shown:")) shown.push_back(line);
  const std::string tooShort = ": offset 0x0: truncated: the empty first entry needs 32 bytes, ";
  EXPECT_EQ(shown, (std::vector<std::string>{
                       Box("C:\\Work\\Group\\App1\\App1.dproj",
                           "C:\\Work\\Group\\App1\\App1.res" + tooShort + "the file has 3"),
                       Box("C:\\Work\\Group\\App3\\App3.dproj",
                           "C:\\Work\\Group\\App3\\App3.res" + tooShort + "the file has 8"),
                       "Form shown: New Items"}))
      << r.err;

  args = common;
  args.insert(args.end(), {"--list", (group / "Group.groupproj").string()});
  const RunResult list = RunIde(args);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err.find("Box shown:"), std::string::npos) << list.err;
  EXPECT_TRUE(list.ErrHas("C:\\Work\\Group\\App1\\App1.res" + tooShort +
                          "the file has 3; the project opens without its resources"))
      << list.err;
}

}  // namespace
}  // namespace apptest
