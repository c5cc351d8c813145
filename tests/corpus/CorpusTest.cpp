// Runs the built ranvik-ide --list on each entry of projects/, copied to a temporary folder that
// is drive C: (so an entry's folder reads as C:\Projects\<generation>\<entry>), and compares the
// projects it opened, with their targets, against the entry's `expect` file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus/Expectation.h"
#include "support/Disk.h"
#include "support/Program.h"

namespace corpus {
namespace {

namespace fs = std::filesystem;

fs::path CorpusRoot() {
  return testsupport::SourceDir() / "tests" / "corpus" / "projects";
}

// The entries' folders relative to the corpus root ("D7/Viewer"), sorted.
std::vector<std::string> Entries() {
  std::vector<std::string> entries;
  for (const auto& item : fs::recursive_directory_iterator(CorpusRoot()))
    if (item.is_regular_file() && item.path().filename() == "expect")
      entries.push_back(
          item.path().parent_path().lexically_relative(CorpusRoot()).generic_string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Letters and digits of ASCII stand, other characters of ASCII become "_", and the bytes of
// other characters their hex digits, so folder names in any script give distinct test names.
std::string TestName(const std::string& entry) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      name += kHex[byte >> 4];
      name += kHex[byte & 15];
    } else {
      name += std::isalnum(byte) ? c : '_';
    }
  }
  return name;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, OpensWithTheExpectedTargets) {
  const std::string entry = GetParam();
  const Expectation expected = ReadExpectation(CorpusRoot() / entry / "expect");

  const testsupport::TempDir drive;
  testsupport::CopyTree(CorpusRoot(), drive / "Projects");
  std::vector<std::string> args{"--drive", "C:=" + drive.path().string(), "--list"};
  args.insert(args.end(), expected.options.begin(), expected.options.end());
  for (const std::string& open : expected.open)
    args.push_back((drive / "Projects" / entry / open).string());
  // The environment's variables are properties of every project, as in MSBuild: the program
  // runs with none but the sanitizers' settings, so a stray Platform or Config of this machine
  // cannot change a target. The IDE's own folders then take their defaults on C:.
  testsupport::RunOptions options;
  options.emptyEnvironment = true;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) options.env.emplace_back(name, value);
  const testsupport::RunResult run = testsupport::RunIde(args, options);
  ASSERT_FALSE(run.timedOut) << entry << ": the program did not end";

  const std::vector<std::string> faults = Compare(expected, run.status, run.ErrLines());
  std::string report;
  for (const std::string& fault : faults) report += "\n  " + fault;
  const std::string what = entry + " (" + expected.kind + ")";
  if (!expected.gap.empty()) {
    if (faults.empty())
      FAIL() << what << " now opens as expected: take its \"gap\" line out of the expect file";
    GTEST_SKIP() << "known gap in " << what << ": " << expected.gap << report;
  }
  EXPECT_TRUE(faults.empty()) << what << ":" << report << "\nlog:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Projects, Corpus, ::testing::ValuesIn(Entries()),
                         [](const auto& info) { return TestName(info.param); });

// The comparison itself, on logs written here: a wrong target names the file and both targets.
TEST(CorpusCompare, NamesTheFileAndBothTargets) {
  Expectation e;
  e.open = {"A.dproj"};
  e.group = R"(C:\P\G.groupproj)";
  e.projects = {{R"(C:\P\A.dproj)", R"(C:\P\bin\A.exe)"}, {R"(C:\P\B.dproj)", R"(C:\P\B.dll)"}};
  e.skipped = {R"(C:\P\Gone.dproj)"};
  const std::vector<std::string> good{
      R"(Opened project C:\P\A.dproj (target C:\P\bin\A.exe))",
      R"(Opened project C:\p\b.DPROJ (target C:\P\B.dll))",
      R"(Opened project group C:\P\G.groupproj (2 projects))",
      R"(Project C:\P\Gone.dproj not opened: the file does not exist)",
  };
  EXPECT_EQ(Compare(e, 1, good), std::vector<std::string>{});

  const std::vector<std::string> bad{
      R"(Opened project C:\P\A.dproj (target C:\P\A.exe))",
      R"(Opened project C:\P\C.dproj (target C:\P\C.exe))",
  };
  EXPECT_EQ(Compare(e, 0, bad), (std::vector<std::string>{
                                    "the program exited 0, expected 1",
                                    R"(the project group C:\P\G.groupproj was not opened)",
                                    R"(C:\P\A.dproj: target C:\P\A.exe, expected C:\P\bin\A.exe)",
                                    R"(C:\P\B.dproj: not opened (expected target C:\P\B.dll))",
                                    R"(opened C:\P\C.dproj (target C:\P\C.exe), not expected)",
                                    R"(no log line names the member not opened: C:\P\Gone.dproj)",
                                }));
}

TEST(CorpusCompare, ARefusalOpensNothingAndSaysWhy) {
  Expectation e;
  e.open = {"README.txt"};
  e.refused = "README.txt";
  EXPECT_EQ(Compare(e, 1, {R"(Cannot open C:\P\README.txt: not a project)"}),
            std::vector<std::string>{});
  EXPECT_EQ(Compare(e, 0, {R"(Opened project C:\P\README.txt (target C:\P\README.exe))"}),
            (std::vector<std::string>{
                "the program exited 0 where the entry is to be refused",
                R"(opened C:\P\README.txt (target C:\P\README.exe) where none should open)",
            }));
}

}  // namespace
}  // namespace corpus
