// A manifest's bytes as the editor's text: the encoding a byte-order mark or else the XML
// declaration names, in the system code page; what cannot be held there is refused, never "?".
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ManifestEncoding.h"
#include "support/CodePageGuard.h"

namespace pkgtest {
namespace {

struct DecodeCase {
  const char* what;
  int codePage;  // the system's
  std::string bytes;
  TManifestText::TOutcome outcome;
  std::string text = "";  // Decoded
  int line = 0;           // NotInEncoding, CharacterMissing
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.what;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheEncodingTheManifestNames) {
  const DecodeCase& c = GetParam();
  const testsupport::CodePageGuard cp(c.codePage);
  const TManifestText got = DecodeManifest(c.bytes);
  EXPECT_EQ(got.outcome, c.outcome);
  EXPECT_EQ(got.text, c.text);
  EXPECT_EQ(got.line, c.line);
  // What is read is saved as it was read.
  if (c.outcome == TManifestText::Decoded && c.bytes.starts_with("<?xml")) {
    const TManifestBytes again = EncodeManifest(got.text);
    EXPECT_EQ(again.outcome, TManifestBytes::Encoded);
    EXPECT_EQ(again.bytes, c.bytes);
  }
}

const std::string kSjisDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";
using O = TManifestText;
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        DecodeCase{"no declaration: UTF-8", 1252, "<a>caf\xC3\xA9</a>", O::Decoded,
                   "<a>caf\xE9</a>"},
        DecodeCase{"UTF-8 after its mark", 1252, "\xEF\xBB\xBF<a>\xC3\xA9</a>", O::Decoded,
                   "<a>\xE9</a>"},
        DecodeCase{"UTF-16 big-endian after its mark", 1252,
                   std::string("\xFE\xFF\0<\0a\0>\0\xE9", 10), O::Decoded, "<a>\xE9"},
        DecodeCase{"UTF-16 without a mark", 1252, std::string("<\0?\0x\0", 6), O::Decoded, "<?x"},
        DecodeCase{"Shift_JIS into a double-byte code page", 932, kSjisDecl + "<a>\x83\x5C</a>",
                   O::Decoded, kSjisDecl + "<a>\x83\x5C</a>"},
        DecodeCase{"Shift_JIS into code page 1252 lacks the character", 1252,
                   kSjisDecl + "\r\n<a>\x83\x5C</a>", O::CharacterMissing, "", 2},
        DecodeCase{"windows-1252 into code page 932", 932,
                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>",
                   O::CharacterMissing, "", 1},
        DecodeCase{"a UTF-8 sequence cut short", 1252, "<a>\n\xC3", O::NotInEncoding, "", 2},
        DecodeCase{"an unknown encoding with plain ASCII", 1252,
                   "<?xml version=\"1.0\" encoding=\"x-own\"?><a/>", O::Decoded,
                   "<?xml version=\"1.0\" encoding=\"x-own\"?><a/>"}));

TEST(Decode, AMissingCharacterIsNamedWithItsCodePoint) {
  const testsupport::CodePageGuard cp(1252);
  const TManifestText got = DecodeManifest("<a>\xE6\x97\xA5</a>");
  ASSERT_EQ(got.outcome, TManifestText::CharacterMissing);
  EXPECT_NE(got.why.find("U+65E5"), std::string::npos) << got.why;
  EXPECT_NE(got.why.find("1252"), std::string::npos) << got.why;
}

}  // namespace
}  // namespace pkgtest
