// Characters typed or pasted that the code page lacks, through the built program: they become
// "?" as on Windows, and the IDE's messages say so once for each, naming --codepage.
#include <gtest/gtest.h>

#include "Harness.h"

namespace apptest {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Typed twice, pasted again with another: one message each, in the log and in New Items'
// messages; the saved manifest holds the "?" it was typed as.
TEST(TypedCharacters, ACharacterTheCodePageLacksIsToldOnce) {
  Workspace w;
  CopyTree(DemoSource(), w.Work() / "Demo");
  const std::string zhe = "\xD0\xB6", sun = "\xE6\x97\xA5";
  const RunResult r =
      RunIde(w.Args("~^{END}<!--" + zhe + zhe + "{PASTE " + zhe + sun + "}-->%s{SNAPSHOT}{ESC}",
                    {"--snapshot-size", "80x24", (w.Work() / "Demo" / "Demo.dproj").string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string zheLine =
      "Warning: code page 1252 lacks U+0436, typed as \"?\"; --codepage 1251 has it";
  EXPECT_EQ(Count(r.err, zheLine + "\n"), 1u) << r.err;
  EXPECT_EQ(Count(r.err, "U+65E5"), 1u) << r.err;
  EXPECT_TRUE(
      r.ErrHas("Warning: code page 1252 lacks U+65E5, typed as \"?\"; --codepage 932 has it"))
      << r.err;
  EXPECT_NE(r.out.find("Messages:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(zheLine), std::string::npos) << r.out;
  EXPECT_TRUE(ReadBytes(w.Work() / "Demo" / "Demo.exe.manifest")
                  .ends_with("<!--" + std::string(4, '?') + "-->"))
      << r.err;
}

// In a code page that has it, the character is typed as it is and nothing is said.
TEST(TypedCharacters, ACodePageThatHasItTypesItSilently) {
  Workspace w;
  CopyTree(DemoSource(), w.Work() / "Demo");
  const RunResult r =
      RunIde(w.Args("~^{END}<!--\xD0\xB6-->%s{ESC}",
                    {"--codepage", "1251", (w.Work() / "Demo" / "Demo.dproj").string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.ErrContains("lacks")) << r.err;
  // Saved in the declaration's UTF-8.
  EXPECT_TRUE(ReadBytes(w.Work() / "Demo" / "Demo.exe.manifest").ends_with("<!--\xD0\xB6-->"))
      << r.err;
}

}  // namespace
}  // namespace apptest
