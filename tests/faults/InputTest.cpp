// Input the user can get wrong or make hostile: key scripts that do not parse, a paste of
// 50 MB, and text with control characters, escape sequences, invalid UTF-8 and characters the
// code page lacks, typed or pasted. The screen never gets a raw control character and the
// manifest holds exactly the characters the editor holds, in UTF-8 (the text declares no other
// encoding); bytes that are no character of the code page are refused in a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Road.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "vcl/Draw.h"
#include "vcl/StdCtrls.h"

namespace faults {
namespace {

const char* const kManifest = "Work/Demo/Demo.exe.manifest";

std::string Screen() {
  vcl::Grid grid(100, 32);
  vcl::DrawScreen(grid, vcl::Screen->ModalStack());
  return grid.ToText();
}

const vcl::TMemo& Editor(vcl::TCustomForm& form) {
  return dynamic_cast<const vcl::TMemo&>(*form.FindComponent("txtManifest"));
}

// ---- Control characters, escapes, invalid UTF-8, characters the code page lacks ------------

struct TextCase {
  const char* name;
  int codePage;
  std::string typed;                 // a key script typed into the emptied editor (UTF-8)
  std::string pasted;                // code-page bytes pasted after it
  std::string holds;                 // what the editor then holds, in code-page bytes
  std::optional<std::string> saved;  // the manifest's bytes; none when Save refuses the text
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HostileText, NeverReachesTheScreenRawAndIsSavedAsHeld) {
  const TextCase& c = GetParam();
  const testsupport::CodePageGuard cp(c.codePage);
  Road road;
  std::string held, picture;
  road.Run(Keys("^a{DEL}") + Keys(c.typed) + std::vector<Step>{vcl::PasteInput{c.pasted}} +
           Do([&](vcl::TCustomForm& front) {
             held = Editor(front).Text();
             picture = Screen();
           }) +
           // None of these is a manifest Windows takes: Save asks, and Yes goes on. A text that
           // cannot be put in its encoding is not checked; Save's own box says why it is not saved.
           Keys(c.saved ? "%s%y" : "%s{ENTER}%c"));
  EXPECT_EQ(held, c.holds);
  EXPECT_EQ(RawControl(picture), "");
  if (c.saved) {
    EXPECT_EQ(ReadBytes(road.Disk().Root() / kManifest), *c.saved);
  } else {
    EXPECT_FALSE(fs::exists(road.Disk().Root() / kManifest));
    const std::vector<std::string> shown = road.WindowsShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(
        shown[1].starts_with("Box shown: Error: The manifest cannot be saved: line 1 "
                             "holds the byte 0x"))
        << shown[1];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileText,
    ::testing::Values(
        TextCase{"PastedControls", 1252, "", "a\x01\x02\x07\x08\x0b\x0c\x1b[2J\x1b]0;t\x07z",
                 "a\x01\x02\x07\x08\x0b\x0c\x1b[2J\x1b]0;t\x07z",
                 "a\x01\x02\x07\x08\x0b\x0c\x1b[2J\x1b]0;t\x07z"},
        // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are no characters of code page 1252.
        TextCase{"PastedDelAndC1Bytes", 1252, "", "\x7f\x80\x81\x8d\x8f\x90\x9b\x9d\x9f",
                 "\x7f\x80\x81\x8d\x8f\x90\x9b\x9d\x9f", std::nullopt},
        TextCase{"PastedC1Characters", 1252, "", "\x7f\x80\x9b\x9f", "\x7f\x80\x9b\x9f",
                 "\x7f\xe2\x82\xac\xe2\x80\xba\xc5\xb8"},
        TextCase{"PastedBreaksOfEveryKind", 1252, "", "a\rb\nc\r\nd\n\re",
                 "a\r\nb\r\nc\r\nd\r\n\r\ne", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        TextCase{"TypedLatin", 1252, "\xc3\xa9\xe2\x82\xac\xc2\xa0x", "", "\xe9\x80\xa0x",
                 "\xc3\xa9\xe2\x82\xac\xc2\xa0x"},
        TextCase{"TypedCharactersTheCodePageLacks", 1252, "\xe3\x82\xa2\xf0\x9f\x98\x80", "", "??",
                 "??"},
        TextCase{"TypedC1", 1252,
                 "\xc2\x9b"
                 "2J",
                 "", "?2J", "?2J"},
        // A byte that starts no UTF-8 character is typed as that raw code-page byte instead
        // of "?"; in a double-byte code page it becomes a lead byte that swallows the next
        // character typed.
        TextCase{"TypedInvalidUtf8", 1252, "\xc3x\xff", "", "?x?", "?x?"},
        TextCase{"TypedInvalidUtf8DoubleByte", 932,
                 "\x83"
                 "A",
                 "", "?A", "?A"},
        TextCase{"TypedEscapeSequence", 1252, "\x1b[2J\x1b[31m", "", "[2J[31m", "[2J[31m"},
        TextCase{"DoubleByteTypedAndPasted", 932, "\xe3\x82\xa2\xe6\x97\xa5",
                 "\x83\x41\x1b\x93\xfa", "\x83\x41\x93\xfa\x83\x41\x1b\x93\xfa",
                 "\xe3\x82\xa2\xe6\x97\xa5\xe3\x82\xa2\x1b\xe6\x97\xa5"},
        // A lead byte with nothing after it is no character.
        TextCase{"DoubleByteLeadByteAlone", 932, "", "ab\x83", "ab\x83", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A paste of 50 MB ------------------------------------------------------------------------

TEST(BigPaste, FiftyMegabytesStayResponsiveAndSaveExactly) {
  std::string text;
  text.reserve(50u << 20);
  for (int line = 0; text.size() < (50u << 20); ++line)
    text +=
        "\t<line n=\"" + std::to_string(line) + "\">\xe9\x80 some text of the manifest</line>\r\n";
  Road road;
  std::string picture;
  std::size_t held = 0;
  road.Run(Keys("^a") + std::vector<Step>{vcl::PasteInput{text}} +
           Keys("^{HOME}{PGDN}{PGDN}{DOWN}{END}^{END}{PGUP}") + Do([&](vcl::TCustomForm& front) {
             held = Editor(front).Text().size();
             picture = Screen();
           }) +
           Keys("%s"));
  EXPECT_EQ(held, text.size());
  EXPECT_EQ(RawControl(picture), "");
  EXPECT_NE(picture.find("some text of the manifest"), std::string::npos);
  // "\xe9\x80" is "é€" in code page 1252; the manifest holds them in UTF-8.
  std::string utf8;
  utf8.reserve(text.size() + (text.size() >> 3));
  for (std::size_t at = 0, next; at < text.size(); at = next + 2) {
    next = std::min(text.find("\xe9\x80", at), text.size());
    utf8.append(text, at, next - at);
    if (next < text.size()) utf8 += "\xc3\xa9\xe2\x82\xac";
  }
  EXPECT_TRUE(ReadBytes(road.Disk().Root() / kManifest) == utf8);
}

// ---- Key scripts that do not parse -----------------------------------------------------------

struct BadScript {
  const char* name;
  std::string script;
  int position;
};

void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

class UnparsedScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(UnparsedScript, IsRefusedWithItsPositionBeforeAnythingRuns) {
  const BadScript& c = GetParam();
  TempDir disk, scripts;
  testsupport::CopyTree(DemoSource(), disk.path() / "Work" / "Demo");
  const Tree before = TreeOf(disk.path());
  const fs::path script = scripts.path() / "keys";
  WriteBytes(script, c.script);
  const RunResult r =
      RunIde({"--drive", "C:=" + disk.path().string(), "--run", "Application Manifest", "--keys",
              script.string(), (disk.path() / "Work" / "Demo" / "Demo.dproj").string()});
  EXPECT_EQ(r.status, 2) << r.err;
  // Located as compilers locate a fault: FILE:LINE:COLUMN: (these scripts are one line).
  EXPECT_TRUE(r.ErrContains(script.string() + ":1:" + std::to_string(c.position) + ": ")) << r.err;
  EXPECT_FALSE(r.ErrContains("Loaded package")) << r.err;
  EXPECT_EQ(RawControl(r.err), "");
  EXPECT_EQ(TreeOf(disk.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, UnparsedScript,
                         ::testing::Values(BadScript{"UnknownKey", "%s{TABB}", 3},
                                           BadScript{"Unclosed", "ab{TAB", 3},
                                           BadScript{"BadCount", "{TAB x}", 1},
                                           BadScript{"CountTooLarge", "{TAB 99999999999}", 1},
                                           BadScript{"DanglingModifier", "abc^", 4},
                                           BadScript{"UnclosedPaste", "~{PASTE never closed", 2},
                                           BadScript{"ClickWithoutName", "{CLICK }", 1},
                                           BadScript{"ModifiedSnapshot", "+{SNAPSHOT}", 2},
                                           BadScript{"ControlCharacterInName", "{TA\x1b[2JB}", 1},
                                           BadScript{"UnclosedGroup", "^(ab", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
