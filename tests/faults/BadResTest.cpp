// Every single-byte change and every truncation of the demo's resource file: the project opens
// either with the file, which then saves back byte for byte, or without it, with a message
// naming it, and then the file is never written. Run in one IDE, in a folder in memory where
// there is one, so the thousands of opens take seconds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Road.h"
#include "ide/TestControls.h"
#include "res/ResFile.h"
#include "win/Windows.h"

namespace faults {
namespace {

const char* const kRes = "C:\\Work\\Demo\\Demo.res";

fs::path FastTemp() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct Outcome {
  int accepted = 0, refused = 0, failures = 0;
};

class BadRes : public ::testing::Test {
 protected:
  BadRes() : disk_(FastTemp()) { original_ = ReadBytes(Demo() / "Demo.res"); }
  fs::path Demo() const { return disk_.Demo(); }

  // Opens the project over these resource bytes and saves it.
  void Try(const std::string& bytes, const std::string& what, Outcome& o) {
    auto fail = [&](const std::string& why) {
      if (++o.failures <= 10) ADD_FAILURE() << what << ": " << why;
    };
    WriteBytes(Demo() / "Demo.res", bytes);
    const std::size_t mark = ide_.LogLines().size();
    try {
      ide_.OpenFile("C:\\Work\\Demo\\Demo.dproj");
    } catch (const std::exception& e) {
      fail(std::string("the project did not open: ") + e.what());
      return;
    }
    ide::Project* project = ide_.ProjectAt(0);
    std::string refusal;
    for (std::size_t i = mark; i < ide_.LogLines().size(); ++i)
      if (ide_.LogLines()[i].starts_with(std::string(kRes) + ": ")) refusal = ide_.LogLines()[i];
    if (project->Resource()) {
      ++o.accepted;
      if (!refusal.empty()) fail("opened with its resources, yet refused: " + refusal);
    } else {
      ++o.refused;
      const std::string tail = "; the project opens without its resources";
      if (refusal.size() <= std::string(kRes).size() + 2 + tail.size() || !refusal.ends_with(tail))
        fail("refused without a message naming the file: '" + refusal + "'");
    }
    if (ide::SaveCount(ide_, project) != 0 || project->Save(true).kind != ide::SaveResult::Saved)
      fail("the project did not save");
    const std::string saved = ReadBytes(Demo() / "Demo.res");
    if (saved != bytes) fail("the resource file was written back changed");
    if (project->Resource()) {
      try {
        const res::ResFile again = res::ResFile::Open(Demo() / "Demo.res");
        if (again.size() != project->Resource()->size()) fail("the saved file reads differently");
      } catch (const std::exception& e) {
        fail(std::string("the saved file does not read: ") + e.what());
      }
    }
    ide_.CloseAll();
  }

  void EachByte(const std::function<char(char)>& change, Outcome& o) {
    for (std::size_t i = 0; i < original_.size(); ++i) {
      std::string bytes = original_;
      const char was = bytes[i];
      bytes[i] = change(was);
      if (bytes[i] == was) continue;
      Try(bytes, "byte " + std::to_string(i), o);
    }
  }

  Sandbox disk_;
  ide::Ide ide_;
  std::string original_;
};

TEST_F(BadRes, EverySingleByteChange) {
  Outcome o;
  EachByte([](char c) { return static_cast<char>(c ^ 0xFF); }, o);
  EachByte([](char) { return '\0'; }, o);
  EachByte([](char) { return '\xFF'; }, o);
  EXPECT_EQ(o.failures, 0);
  // Both answers occur: changed data bytes read, changed header bytes mostly do not.
  EXPECT_GT(o.accepted, 0);
  EXPECT_GT(o.refused, 0);
}

TEST_F(BadRes, EveryTruncation) {
  Outcome o;
  for (std::size_t n = 0; n < original_.size(); ++n)
    Try(original_.substr(0, n), "cut to " + std::to_string(n) + " bytes", o);
  EXPECT_EQ(o.failures, 0);
  // Only cuts at an entry's end leave a file that reads (the padding after the last entry may
  // go too).
  const res::ResFile whole = res::ResFile::Open(DemoSource() / "Demo.res");
  EXPECT_LE(o.accepted, static_cast<int>(whole.size()) + 1 + 3);
  EXPECT_GT(o.refused, 0);
}

}  // namespace
}  // namespace faults
