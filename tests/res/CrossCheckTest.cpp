// The reader agrees with the toolchain's own view of a compiled file: the file is converted to
// a COFF object and its resource tree listed, and both give the same entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "TestFiles.h"
#include "res/ResFile.h"
#include "support/Process.h"

namespace {

// Runs argv without a shell, its standard output into outPath; returns the exit status (its
// complaints go to the test's output).
int RunTool(std::vector<std::string> argv, const std::filesystem::path& outPath) {
  const std::string program = argv.front();
  argv.erase(argv.begin());
  const testsupport::RunResult run = testsupport::RunProgram(program, argv);
  testsupport::WriteBytes(outPath, run.out);
  if (!run.err.empty()) std::cerr << run.err;
  return run.timedOut ? -1 : run.status;
}

// "ICON (ID 3)" -> "3", "CUSTOMTYPE" -> "\"CUSTOMTYPE\"", "(ID 1)" -> "1": the ResId notation.
std::string IdOf(const std::string& listed) {
  const auto open = listed.rfind("(ID ");
  if (open != std::string::npos && listed.back() == ')')
    return listed.substr(open + 4, listed.size() - open - 5);
  return "\"" + listed + "\"";
}

// The text between key and a trailing " [" on a line such as "  Type: ICON (ID 3) [".
bool Field(const std::string& line, const std::string& key, std::string& value) {
  const auto at = line.find_first_not_of(' ');
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return false;
  value = line.substr(at + key.size());
  if (value.size() >= 2 && value.compare(value.size() - 2, 2, " [") == 0)
    value.resize(value.size() - 2);
  return true;
}

// One line per entry, "type name language size", from the tool's tree listing.
std::vector<std::string> ListedEntries(const std::string& listing) {
  std::vector<std::string> out;
  std::string t, n, l, value;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (Field(line, "Type: ", value))
      t = IdOf(value);
    else if (Field(line, "Name: ", value))
      n = IdOf(value);
    else if (Field(line, "Language: ", value))
      l = IdOf(value);
    else if (Field(line, "DataSize: ", value))
      out.push_back(t + " " + n + " " + l + " " + value);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ResFileCrossCheck, AgreesWithTheToolchainsResourceListing) {
  restest::TempDir dir;
  const auto obj = dir / "all.obj";
  ASSERT_EQ(
      RunTool({LLVM_CVTRES, "/machine:x86", "/out:" + obj.string(), RES_ALL}, dir / "cvtres.out"),
      0);
  ASSERT_EQ(RunTool({LLVM_READOBJ, "--coff-resources", obj.string()}, dir / "listing.txt"), 0);
  const auto listed = ListedEntries(restest::ReadBytes(dir / "listing.txt"));

  res::ResFile file = res::ResFile::Open(RES_ALL);
  std::vector<std::string> read;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const auto& e = file.entry(i);
    read.push_back(e.type.ToString() + " " + e.name.ToString() + " " +
                   std::to_string(e.languageId) + " " + std::to_string(e.dataSize));
  }
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read.size(), 11u);
  EXPECT_EQ(read, listed);
}

}  // namespace
