// The manifest in force in the editor: opened from the file beside the target or from the
// project's resource file through the editor's menu, in the encoding it declares, as one edit
// that Undo takes back; the template again; the line in the messages when the dialog opens.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ide/TestControls.h"
#include "res/ResFile.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace pkgtest {
namespace {

const char* const kManifest = "Work\\Demo\\Demo.exe.manifest";

std::vector<testsupport::Step> ShiftF10() {
  return {testsupport::Step{vcl::KeyInput{vcl::VK_F10, {vcl::ssShift}}}};
}

const vcl::TMemo& Editor(vcl::TCustomForm& form) {
  return dynamic_cast<const vcl::TMemo&>(*form.FindComponent("txtManifest"));
}

std::string OldManifest() {
  return testsupport::ReadBytes(testsupport::DataDir("package") / "Resources" / "Old.manifest");
}

// The template with a comment holding "é" (code-page text, 1252) after its declaration, which
// names `encoding`.
std::string WithAccent(const std::string& encoding) {
  std::string text = ManifestTemplate();
  const std::string utf8 = "encoding=\"UTF-8\"";
  text.replace(text.find(utf8), utf8.size(), "encoding=\"" + encoding + "\"");
  text.insert(text.find("?>") + 2, "\r\n<!-- caf\xE9 -->");
  return text;
}

// Renames the resource file's manifest entry (type 24, name 1) to "2", as an earlier save did.
void RenameEmbedded(const Sandbox& disk, const std::string& windowsRelative) {
  std::vector<std::uint8_t> bytes;
  {
    res::ResFile file = res::ResFile::Open(disk.At(windowsRelative));
    const auto at = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
    ASSERT_TRUE(at);
    ASSERT_TRUE(file.Rename(*at, res::ResId::Ordinal(24), res::ResId::FromName(u"2")));
    bytes = file.ToBytes();
  }
  disk.Write(windowsRelative, std::string(bytes.begin(), bytes.end()));
}

struct FileCase {
  const char* what;
  std::string encoding;
  // The file's bytes, from WithAccent(encoding) in code page 1252.
  std::string (*bytes)(const std::string& text);
};
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.what;
}

class OpenFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(OpenFile, LoadsTheTextAndSaveWritesItBackByteForByte) {
  const FileCase& c = GetParam();
  const testsupport::CodePageGuard cp(1252);
  const std::string text = WithAccent(c.encoding);
  const std::string bytes = c.bytes(text);
  Road s;
  s.OpenDemo("NoManifest", [&] { s.Disk().Write(kManifest, bytes); });
  std::string loaded;
  s.Run(ShiftF10() + Keys("o") + Do([&](vcl::TCustomForm& f) { loaded = Editor(f).Text(); }) +
        Keys("%s"));
  EXPECT_EQ(loaded, text);
  EXPECT_EQ(s.Disk().Read(kManifest), bytes);
  EXPECT_EQ(s.Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(s.RunLogHas("The manifest in force is C:\\Work\\Demo\\Demo.exe.manifest."));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenFile,
    ::testing::Values(
        FileCase{"UTF-8", "UTF-8", [](const std::string& t) { return rtl::AnsiToUtf8(t); }},
        FileCase{"windows-1252", "windows-1252", [](const std::string& t) { return t; }},
        FileCase{"ISO-8859-1", "ISO-8859-1", [](const std::string& t) { return t; }},
        FileCase{"UTF-16 after its mark", "UTF-16",
                 [](const std::string& t) { return "\xFF\xFE" + *rtl::AnsiToCodePage(t, 1200); }}));

class InForce : public ::testing::Test {
 public:
  Road s_;
};

TEST_F(InForce, TheEmbeddedManifestOpensAndIsSavedAsItWas) {
  s_.OpenDemo("WithManifest");
  std::string loaded;
  s_.Run(ShiftF10() + Keys("o") + Do([&](vcl::TCustomForm& f) { loaded = Editor(f).Text(); }) +
         Keys("%s"));
  EXPECT_EQ(loaded, OldManifest());
  EXPECT_EQ(s_.Disk().Read(kManifest), OldManifest());
  EXPECT_TRUE(s_.RunLogHas(
      "The manifest in force is embedded in C:\\Work\\Demo\\Demo.res (type 24, name 1)."));
}

TEST_F(InForce, TheEntryAnEarlierSaveRenamedOpensButIsNotInForce) {
  s_.OpenDemo("WithManifest", [&] { RenameEmbedded(s_.Disk(), "Work\\Demo\\Demo.res"); });
  std::string loaded;
  s_.Run(ShiftF10() + Keys("o") + Do([&](vcl::TCustomForm& f) { loaded = Editor(f).Text(); }) +
         Keys("%c"));
  EXPECT_EQ(loaded, OldManifest());
  for (const std::string& line : s_.RunLog())
    EXPECT_EQ(line.find("The manifest in force"), std::string::npos) << line;
}

TEST_F(InForce, TheFileBesideTheTargetComesFirstAndTheEmbeddedOneIsToldAsWindowsTakesIt) {
  s_.OpenDemo("WithManifest", [&] { s_.Disk().Write(kManifest, "<file/>"); });
  std::string loaded;
  s_.Run(ShiftF10() + Keys("o") + Do([&](vcl::TCustomForm& f) { loaded = Editor(f).Text(); }) +
         Keys("%c"));
  EXPECT_EQ(loaded, "<file/>");
  EXPECT_TRUE(s_.RunLogHas(
      "The manifest in force is embedded in C:\\Work\\Demo\\Demo.res (type 24, name 1): Windows "
      "takes it over C:\\Work\\Demo\\Demo.exe.manifest beside the program."));
}

TEST_F(InForce, OpeningIsOneEditThatUndoTakesBackAndTheTemplateComesBackAsAnother) {
  s_.OpenDemo("NoManifest", [&] { s_.Disk().Write(kManifest, "<opened/>"); });
  std::vector<std::string> texts;
  const auto look = Do([&](vcl::TCustomForm& f) { texts.push_back(Editor(f).Text()); });
  s_.Run(ShiftF10() + Keys("o") + look + Keys("^z") + look + Keys("^z") + look + ShiftF10() +
         Keys("n") + look + Keys("^z") + look + Keys("%c"));
  EXPECT_EQ(texts, (std::vector<std::string>{"<opened/>", ManifestTemplate(), "<opened/>",
                                             ManifestTemplate(), "<opened/>"}));
}

TEST_F(InForce, TheItemIsDisabledWithNoManifestAnywhere) {
  s_.OpenDemo("NoManifest");
  bool enabled = true, open = false;
  std::string text;
  s_.Run(ShiftF10() + Do([&](vcl::TCustomForm& f) {
           open = f.OpenMenu() != nullptr;
           enabled = dynamic_cast<vcl::TMenuItem&>(*f.FindComponent("miOpenInForce")).Enabled;
         }) +
         Keys("o{ESC}") + Do([&](vcl::TCustomForm& f) { text = Editor(f).Text(); }) + Keys("%c"));
  EXPECT_TRUE(open);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(text, ManifestTemplate());
  for (const std::string& line : s_.RunLog())
    EXPECT_EQ(line.find("The manifest in force"), std::string::npos) << line;
}

TEST_F(InForce, AFailingCallWhenTheDialogOpensIsToldAndTheDialogOpensAllTheSame) {
  s_.OpenDemo("WithManifest");
  ide::FailCall(s_.Ide(), {"FindEntry", 1, "Access violation"});
  s_.Run("%c");
  EXPECT_EQ(s_.Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(s_.RunLogHas(
      "The project could not be read to see whether it holds a manifest: Access violation."));
}

struct RefusedCase {
  const char* what;
  std::string bytes;
  std::string box;  // a part of the box's text
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.what;
}

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, IsABoxNamingWhyAndTheEditorStaysAsItWas) {
  const testsupport::CodePageGuard cp(1252);
  Road s;
  s.OpenDemo("NoManifest", [&] { s.Disk().Write(kManifest, GetParam().bytes); });
  std::string text;
  s.Run(ShiftF10() + Keys("o~") + Do([&](vcl::TCustomForm& f) { text = Editor(f).Text(); }) +
        Keys("%c"));
  EXPECT_EQ(text, ManifestTemplate());
  ASSERT_EQ(s.Fronts(), (std::vector<std::string>{"dialog", "Error", "dialog"}));
  const std::string& box = s.LastRun().Windows()[1].message;
  EXPECT_NE(box.find("C:\\Work\\Demo\\Demo.exe.manifest"), std::string::npos) << box;
  EXPECT_NE(box.find(GetParam().box), std::string::npos) << box;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    ::testing::Values(RefusedCase{"a character the code page lacks", "<a>\n\xE6\x97\xA5</a>",
                                  "on line 2, the character U+65E5 is not in code page 1252"},
                      RefusedCase{
                          "bytes that are not UTF-8", "<a>\n\n\xFF</a>",
                          "line 3 holds bytes that are no character of the encoding \"UTF-8\""},
                      RefusedCase{"an encoding nobody knows",
                                  "<?xml version=\"1.0\" encoding=\"x-klingon\"?><a>\xE9</a>",
                                  "names the encoding \"x-klingon\""}));

}  // namespace
}  // namespace pkgtest
