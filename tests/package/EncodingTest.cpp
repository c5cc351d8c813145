// The manifest's bytes: the editor's code-page text in the encoding its XML declaration names,
// UTF-8 without one; plain ASCII, the default template included, as it stands.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "Harness.h"
#include "ManifestEncoding.h"
#include "support/CodePageGuard.h"

namespace pkgtest {
namespace {

const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

struct EncodingCase {
  const char* what;
  int codePage;  // the system's
  std::string text;
  TManifestBytes::TOutcome outcome;
  std::string bytes = "";      // Encoded
  std::string name = "";       // as declared
  std::string character = "";  // CharacterMissing, NotACharacter
  int line = 0;
};
void PrintTo(const EncodingCase& c, std::ostream* os) {
  *os << c.what;
}

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, IsWhatTheDeclarationNames) {
  const EncodingCase& c = GetParam();
  const testsupport::CodePageGuard cp(c.codePage);
  const TManifestBytes got = EncodeManifest(c.text);
  EXPECT_EQ(got.outcome, c.outcome);
  EXPECT_EQ(got.name, c.name);
  if (c.outcome == TManifestBytes::Encoded) {
    EXPECT_EQ(got.bytes, c.bytes);
  } else {
    EXPECT_EQ(got.character, c.character);
    EXPECT_EQ(got.line, c.line);
  }
}

using O = TManifestBytes;
INSTANTIATE_TEST_SUITE_P(
    Table, Encoding,
    ::testing::Values(
        EncodingCase{"Template", 1252, ManifestTemplate(), O::Encoded, ManifestTemplate(), "UTF-8"},
        EncodingCase{"TemplateInDoubleByteCodePage", 932, ManifestTemplate(), O::Encoded,
                     ManifestTemplate(), "UTF-8"},
        // A typed "é" in a file that says UTF-8 is UTF-8.
        EncodingCase{"Utf8", 1252, kUtf8Decl + "<a>caf\xe9</a>", O::Encoded,
                     kUtf8Decl + "<a>caf\xc3\xa9</a>", "UTF-8"},
        EncodingCase{"NoDeclarationIsUtf8", 1252, "<a>\xe9\x80</a>", O::Encoded,
                     "<a>\xc3\xa9\xe2\x82\xac</a>", ""},
        EncodingCase{"DeclarationNotAtTheStart", 1252,
                     " <?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xe9</a>", O::Encoded,
                     " <?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xc3\xa9</a>", ""},
        EncodingCase{"UnquotedIsNoEncoding", 1252,
                     "<?xml version=\"1.0\" encoding=windows-1252?><a>\xe9</a>", O::Encoded,
                     "<?xml version=\"1.0\" encoding=windows-1252?><a>\xc3\xa9</a>", ""},
        EncodingCase{
            "SystemCodePage", 1252,
            "<?xml version='1.0' encoding = 'Windows-1252'?>\r\n<a>\xe9\x80</a>", O::Encoded,
            "<?xml version='1.0' encoding = 'Windows-1252'?>\r\n<a>\xe9\x80</a>", "Windows-1252"},
        EncodingCase{"Latin1", 1252, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>",
                     O::Encoded, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>",
                     "ISO-8859-1"},
        // The bytes of a byte-order mark before the declaration: the declaration is read past
        // them, as the check reads it (which then refuses a UTF-8 mark on windows-1252 text).
        EncodingCase{
            "ByteOrderMarkBeforeTheDeclaration", 1252,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", O::Encoded,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", "windows-1252"},
        // A declaration never closed still names its encoding (the check refuses the text).
        EncodingCase{"DeclarationNeverClosed", 1252,
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"\r\n<a>\xe9</a>", O::Encoded,
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"\r\n<a>\xe9</a>", "ISO-8859-1"},
        EncodingCase{"Latin1LacksTheEuro", 1252,
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a/>\r\n<b>\x80</b>",
                     O::CharacterMissing, "", "ISO-8859-1", "\x80", 3},
        EncodingCase{"ShiftJisFromADoubleByteCodePage", 932,
                     "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x95\x5c</a>", O::Encoded,
                     "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x95\x5c</a>", "Shift_JIS"},
        EncodingCase{"Utf8FromADoubleByteCodePage", 932, kUtf8Decl + "<a>\x95\x5c</a>", O::Encoded,
                     kUtf8Decl + "<a>\xe8\xa1\xa8</a>", "UTF-8"},
        EncodingCase{"ShiftJisLacksTheAccent", 1252,
                     "<?xml version=\"1.0\" encoding=\"shift_jis\"?><a>\xe9</a>",
                     O::CharacterMissing, "", "shift_jis", "\xe9", 1},
        EncodingCase{"Windows1252FromADoubleByteCodePage", 932,
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n\n<a>\x95\x5c</a>",
                     O::CharacterMissing, "", "windows-1252", "\x95\x5c", 3},
        EncodingCase{"Utf16", 1252, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\xe9", O::Encoded,
                     [] {
                       std::string out = "\xff\xfe";
                       for (const char c :
                            std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"))
                         out += std::string{c, '\0'};
                       return out + "\xe9" + '\0';
                     }(),
                     "UTF-16"},
        // Whatever an unknown name stands for, plain ASCII reads the same in it.
        EncodingCase{"UnknownNamePlainAscii", 1252,
                     "<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", O::Encoded,
                     "<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", "koi8-r"},
        EncodingCase{"UnknownName", 1252, "<?xml version=\"1.0\" encoding=\"koi8-r\"?><a>\xe9</a>",
                     O::UnknownEncoding, "", "koi8-r"},
        EncodingCase{"NotACharacterOfTheCodePage", 1252, "<a>\r\n\x81</a>", O::NotACharacter, "",
                     "", "\x81", 2},
        EncodingCase{"LeadByteAlone", 932, "<a/>\x83", O::NotACharacter, "", "", "\x83", 1}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pkgtest
