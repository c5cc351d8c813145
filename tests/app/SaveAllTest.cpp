// Save All in New Items and the question on leaving with a project whose save failed: a demo
// whose .res is read-only, so the add-in's save renames the embedded manifest in memory only.
#include <gtest/gtest.h>

#include <optional>

#include "Harness.h"
#include "res/ResFile.h"

namespace apptest {
namespace {

// A copy of the demo on drive C: with its .res made read-only.
struct ReadOnlyResource {
  Workspace w;
  fs::path demo = w.Work() / "Demo";
  ReadOnlyResource() {
    CopyTree(DemoSource(), demo);
    SetWritable(false);
  }
  void SetWritable(bool writable) const {
    fs::permissions(demo / "Demo.res", fs::perms::owner_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
  }
  // Whether the .res on disk holds the manifest under the name the add-in gives it.
  bool Renamed() const {
    const res::ResFile file = res::ResFile::Open(demo / "Demo.res");
    for (std::size_t i = 0; i < file.size(); ++i)
      if (file.entry(i).type == res::ResId::Ordinal(24) &&
          file.entry(i).name == res::ResId::FromName(u"2"))
        return true;
    return false;
  }
  // The session's keys after the add-in's save has failed and its two boxes are answered.
  RunResult Run(const std::string& afterSave) const {
    return RunIde(w.Args("~{TAB 2}~~~" + afterSave, {(demo / "Demo.dproj").string()}));
  }
};

constexpr const char* kQuestion = "Box shown: Confirmation: Save changes to project Demo?";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each form of the key, the focus on a list or on Close: the save is tried, its box answered.
TEST(SaveAll, WhileTheFileIsReadOnlyItFailsAndSaysSo) {
  for (const char* keys : {"^s", "+^s", "{TAB 3}^s"}) {
    SCOPED_TRACE(keys);
    ReadOnlyResource d;
    const RunResult r = d.Run(std::string(keys) + "~{SNAPSHOT}{CLOSE}{TAB}~");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.ErrHas("Save All")) << r.err;
    EXPECT_NE(r.out.find("Save All: 1 of 1 project could not be saved"), std::string::npos)
        << r.out;
    EXPECT_FALSE(d.Renamed());
  }
}

TEST(LeavingWithAFailedSave, AsksAndEachAnswerDoesWhatItSays) {
  struct Case {
    const char* name;
    const char* keys;  // from New Items, after the failed save
    int questions;     // how often the question was asked
    int status;
  } cases[] = {
      // No leaves at once.
      {"No", "q{TAB}~", 1, 0},
      // Cancel stays in New Items, where the script then runs out.
      {"Cancel", "q{TAB 2}~{SNAPSHOT}", 1, 1},
      // Esc answers Cancel, as in any box with a Cancel button.
      {"Esc", "{ESC}{ESC}{SNAPSHOT}", 1, 1},
      // Yes saves again; it fails again (its error box, Enter), so the question comes back.
      {"YesFailsAgain", "{CLOSE}~~{TAB}~", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOnlyResource d;
    const RunResult r = d.Run(c.keys);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Count(r.err, kQuestion), static_cast<std::size_t>(c.questions)) << r.err;
    if (c.status == 1) {
      EXPECT_NE(r.err.find("the key script ran out while the window \"New Items\" was waiting"),
                std::string::npos)
          << r.err;
    }
    EXPECT_FALSE(d.Renamed());
  }
}

// A project whose saves all went is not asked about.
TEST(LeavingWithAFailedSave, NothingIsAskedWhenEverySaveWent) {
  ReadOnlyResource d;
  d.SetWritable(true);
  const RunResult r = RunIde(d.w.Args("~{TAB 2}~q", {(d.demo / "Demo.dproj").string()}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Confirmation"), std::string::npos) << r.err;
  EXPECT_TRUE(d.Renamed());
}

}  // namespace
}  // namespace apptest
