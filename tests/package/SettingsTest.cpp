// The settings edited in place: every item of the menu on the default template and on manifests
// of other shapes (prefixed namespaces, no <trustInfo>, an existing compatibility block, LF line
// breaks), each edit checked against the manifest checker and read back; advice; refusals.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ManifestEncoding.h"
#include "ManifestSettings.h"
#include "SettingsShapes.h"
#include "manifestcheck/ManifestCheck.h"
#include "support/CodePageGuard.h"
#include "support/ManifestTemplate.h"

namespace pkgtest {
namespace {

using namespace manifestsettings;

struct Shape {
  const char* what;
  const std::string* text;
  Settings settings;  // as read
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = [] {
    Settings tmpl;
    tmpl.level = ExecutionLevel::RequireAdministrator;
    tmpl.commonControls6 = true;
    Settings prefixed;
    prefixed.level = ExecutionLevel::AsInvoker;
    prefixed.dpi = DpiAwareness::SystemAware;
    Settings compat;
    compat.supportedOs = {false, true, false, false, true};
    compat.longPaths = true;
    return std::vector<Shape>{{"template", &testsupport::ManifestTemplate(), tmpl},
                              {"prefixed", &kPrefixed, prefixed},
                              {"bare", &kBare, {}},
                              {"compatibility", &kCompatibility, compat}};
  }();
  return shapes;
}

// Every item of the menu as a choice that differs from what the shape says, and the settings
// the edit must read back.
struct Item {
  std::string what;
  Choice choice;
  Settings after;
};

std::vector<Item> ItemsFor(const Settings& s) {
  std::vector<Item> items;
  const char* const levels[] = {"", "As invoker", "Highest available", "Require administrator"};
  for (int l = 1; l <= 3; ++l) {
    if (static_cast<int>(s.level) == l) continue;
    Settings after = s;
    after.level = static_cast<ExecutionLevel>(l);
    items.push_back({levels[l], Choice::Of(after.level), after});
  }
  const char* const dpis[] = {"Not aware", "System aware", "Per monitor", "Per monitor v2",
                              "GDI scaling"};
  for (int d = 0; d <= 4; ++d) {
    if (static_cast<int>(s.dpi) == d) continue;
    Settings after = s;
    after.dpi = static_cast<DpiAwareness>(d);
    items.push_back({dpis[d], Choice::Of(after.dpi), after});
  }
  const char* const versions[] = {"Vista", "7", "8", "8.1", "10 and 11"};
  for (std::size_t v = 0; v < kWindowsVersions; ++v) {
    Settings after = s;
    after.supportedOs[v] = !s.supportedOs[v];
    items.push_back({std::string("Windows ") + versions[v],
                     Choice::Of(static_cast<Windows>(v), after.supportedOs[v]), after});
  }
  Settings after = s;
  after.longPaths = !s.longPaths;
  items.push_back({"Long paths", Choice::Toggle(Choice::LongPaths, after.longPaths), after});
  after = s;
  after.utf8CodePage = !s.utf8CodePage;
  items.push_back({"UTF-8", Choice::Toggle(Choice::Utf8CodePage, after.utf8CodePage), after});
  after = s;
  after.commonControls6 = !s.commonControls6;
  items.push_back(
      {"Common controls", Choice::Toggle(Choice::CommonControls6, after.commonControls6), after});
  return items;
}

// The choice that puts the shape's own setting back.
Choice Back(const Item& item, const Settings& s) {
  Choice c = item.choice;
  switch (c.kind) {
    case Choice::Level:
      c.value = static_cast<int>(s.level);
      break;
    case Choice::Dpi:
      c.value = static_cast<int>(s.dpi);
      break;
    default:
      c.on = !c.on;
  }
  return c;
}

manifestcheck::Report Check(const std::string& text) {
  const TManifestBytes bytes = EncodeManifest(text);
  EXPECT_EQ(bytes.outcome, TManifestBytes::Encoded);
  return manifestcheck::CheckManifest(bytes.bytes);
}

class SettingsOnShape : public ::testing::TestWithParam<Shape> {};

TEST_P(SettingsOnShape, EachItemEditsOnlyItsSetting) {
  const Shape& shape = GetParam();
  const std::string& text = *shape.text;
  const Reading before = ReadSettings(text);
  ASSERT_EQ(before.error, "");
  ASSERT_TRUE(before.settings == shape.settings);
  const std::size_t findingsBefore = Check(text).findings.size();
  for (const Item& item : ItemsFor(shape.settings)) {
    SCOPED_TRACE(item.what);
    const Edit edit = Apply(text, item.choice);
    ASSERT_EQ(edit.error, "");
    ASSERT_TRUE(edit.changed);
    // The checked marks: this setting changed, no other.
    EXPECT_TRUE(ReadSettings(edit.text).settings == item.after) << edit.text;
    // Windows takes it, and ignores nothing more than before.
    const manifestcheck::Report report = Check(edit.text);
    EXPECT_FALSE(report.Refused()) << edit.text;
    EXPECT_EQ(report.findings.size(), findingsBefore) << edit.text;
    // Choosing it again changes nothing.
    const Edit again = Apply(edit.text, item.choice);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.text, edit.text);
    // Every other byte is the text's own: choosing the shape's setting again gives it back
    // (where that is no insertion of what the edit took away, which has a form of its own).
    const bool removed =
        item.choice.kind != Choice::Level && item.choice.kind != Choice::Dpi && !item.choice.on;
    const bool levelAdded =
        item.choice.kind == Choice::Level && shape.settings.level == ExecutionLevel::None;
    if (!removed && !levelAdded) {
      const Edit back = Apply(edit.text, Back(item, shape.settings));
      EXPECT_EQ(back.text, text) << "after:\n" << edit.text;
    }
  }
}

TEST_P(SettingsOnShape, ChoosingWhatTheTextSaysChangesNothing) {
  const Shape& shape = GetParam();
  const Settings& s = shape.settings;
  std::vector<Choice> current = {Choice::Of(s.dpi), Choice::Toggle(Choice::LongPaths, s.longPaths),
                                 Choice::Toggle(Choice::Utf8CodePage, s.utf8CodePage),
                                 Choice::Toggle(Choice::CommonControls6, s.commonControls6)};
  if (s.level != ExecutionLevel::None) current.push_back(Choice::Of(s.level));
  for (std::size_t v = 0; v < kWindowsVersions; ++v)
    current.push_back(Choice::Of(static_cast<Windows>(v), s.supportedOs[v]));
  for (const Choice& c : current) {
    const Edit edit = Apply(*shape.text, c);
    EXPECT_FALSE(edit.changed);
    EXPECT_EQ(edit.text, *shape.text);
    EXPECT_TRUE(edit.advice.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SettingsOnShape, ::testing::ValuesIn(Shapes()),
                         [](const auto& info) { return std::string(info.param.what); });

// The inserted text itself: where it goes, its indentation, its namespaces and line breaks.
struct Insertion {
  const char* what;
  std::string text;
  Choice choice;
  std::string after;     // the new bytes come right after the first of these
  std::string inserted;  // the one run of new bytes
};
void PrintTo(const Insertion& c, std::ostream* os) {
  *os << c.what;
}

class Inserts : public ::testing::TestWithParam<Insertion> {};

TEST_P(Inserts, WhereTheStructureTakesIt) {
  const Insertion& c = GetParam();
  const Edit edit = Apply(c.text, c.choice);
  ASSERT_EQ(edit.error, "");
  std::string expected = c.text;
  ASSERT_NE(expected.find(c.after), std::string::npos);
  expected.insert(expected.find(c.after) + c.after.size(), c.inserted);
  EXPECT_EQ(edit.text, expected);
  EXPECT_FALSE(Check(edit.text).Refused()) << edit.text;
}

const char* const kAssembly =
    R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Inserts,
    ::testing::Values(
        Insertion{"a new block after the template's last element", testsupport::ManifestTemplate(),
                  Choice::Toggle(Choice::LongPaths, true), "</trustInfo>",
                  "\r\n  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
                  "    <windowsSettings>\r\n"
                  "      <longPathAware "
                  "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                  "</longPathAware>\r\n"
                  "    </windowsSettings>\r\n"
                  "  </application>"},
        Insertion{"a prefix the block declares", kPrefixed, Choice::Toggle(Choice::LongPaths, true),
                  "</dpiAware>", "\r\n      <ws2:longPathAware>true</ws2:longPathAware>"},
        Insertion{"the root's prefix", kPrefixed, Choice::Toggle(Choice::CommonControls6, true),
                  "</asmv3:application>",
                  "\r\n  <asmv1:dependency>\r\n    <asmv1:dependentAssembly>\r\n"
                  "      <asmv1:assemblyIdentity type=\"win32\" "
                  "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                  "publicKeyToken=\"6595b64144ccf1df\" language=\"*\" "
                  "processorArchitecture=\"*\"/>\r\n"
                  "    </asmv1:dependentAssembly>\r\n  </asmv1:dependency>"},
        Insertion{"tabs and LF, the comment kept after it", kBare,
                  Choice::Of(ExecutionLevel::AsInvoker), "version=\"1.0.0.0\"/>",
                  "\n\t<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
                  "\t\t<security>\n\t\t\t<requestedPrivileges>\n"
                  "\t\t\t\t<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\n"
                  "\t\t\t</requestedPrivileges>\n\t\t</security>\n\t</trustInfo>"},
        Insertion{"in the namespace of the element that holds it",
                  Lines({kAssembly, "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">",
                         "    <security>",
                         "      <requestedPrivileges "
                         "xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
                         "      </requestedPrivileges>", "    </security>", "  </trustInfo>",
                         "</assembly>"}),
                  Choice::Of(ExecutionLevel::HighestAvailable),
                  "xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n",
                  "        <requestedExecutionLevel level=\"highestAvailable\" "
                  "uiAccess=\"false\"/>\r\n"},
        Insertion{"a version in its order among the others", kCompatibility,
                  Choice::Of(Windows::EightOne, true),
                  "-8e2d-a2440225f93a}\"/>\r\n            <!-- Windows 10 and 11 -->\r\n",
                  "            <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\r\n"},
        Insertion{"all on one line",
                  std::string(kAssembly) + "<assemblyIdentity type=\"win32\" "
                                           "name=\"One\" version=\"1.0.0.0\"/></assembly>",
                  Choice::Of(Windows::Seven, true), "\"1.0.0.0\"/>",
                  "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"
                  "<application><supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
                  "</application></compatibility>"}));

TEST(Settings, EmptyElementsAreOpenedAndGdiScalingFalseStays) {
  const std::string text =
      Lines({kAssembly, "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
             "    <windowsSettings/>", "    <windowsSettings>",
             "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
             "WindowsSettings\"/>",
             "      <gdiScaling xmlns=\"http://schemas.microsoft.com/SMI/2017/"
             "WindowsSettings\">false</gdiScaling>",
             "    </windowsSettings>", "  </application>", "</assembly>"});
  const Edit utf8 = Apply(text, Choice::Toggle(Choice::Utf8CodePage, true));
  EXPECT_NE(utf8.text.find("    <windowsSettings>\r\n"
                           "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                           "WindowsSettings\">UTF-8</activeCodePage>\r\n"
                           "    </windowsSettings>\r\n"
                           "    <windowsSettings>\r\n"),
            std::string::npos)
      << utf8.text;
  const Edit pm = Apply(text, Choice::Of(DpiAwareness::PerMonitor));
  EXPECT_NE(pm.text.find(">true/pm</dpiAware>"), std::string::npos) << pm.text;
  EXPECT_NE(pm.text.find(">false</gdiScaling>"), std::string::npos) << pm.text;
  EXPECT_EQ(ReadSettings(pm.text).settings.dpi, DpiAwareness::PerMonitor);
  EXPECT_FALSE(Check(pm.text).Refused());
}

// Advice goes with the choice that has a catch, once, at the setting's line and column.
struct AdviceCase {
  const char* what;
  std::string text;
  Choice choice;
  std::vector<std::string> starts;  // the beginnings of the advice, in order
  int line, column;                 // of the first
};
void PrintTo(const AdviceCase& c, std::ostream* os) {
  *os << c.what;
}

class Advises : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(Advises, OnceAtTheSetting) {
  const AdviceCase& c = GetParam();
  const Edit edit = Apply(c.text, c.choice);
  ASSERT_TRUE(edit.changed);
  ASSERT_EQ(edit.advice.size(), c.starts.size()) << edit.text;
  for (std::size_t i = 0; i < c.starts.size(); ++i)
    EXPECT_TRUE(edit.advice[i].text.starts_with(c.starts[i])) << edit.advice[i].text;
  if (c.starts.empty()) return;
  EXPECT_EQ(edit.advice[0].at.line, c.line);
  EXPECT_EQ(edit.advice[0].at.column, c.column);
}

const std::string kUiAccess = Lines({
    kAssembly,
    "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">",
    "    <security><requestedPrivileges>",
    "      <requestedExecutionLevel level='asInvoker' uiAccess='true'/>",
    "    </requestedPrivileges></security>",
    "  </trustInfo>",
    "</assembly>",
});

INSTANTIATE_TEST_SUITE_P(
    Cases, Advises,
    ::testing::Values(
        AdviceCase{"administrator, level kept",
                   testsupport::ManifestTemplate(),
                   Choice::Of(ExecutionLevel::HighestAvailable),
                   {},
                   0,
                   0},
        AdviceCase{"administrator with uiAccess",
                   kUiAccess,
                   Choice::Of(ExecutionLevel::RequireAdministrator),
                   {"Require administrator:", "uiAccess true:"},
                   4,
                   39},
        AdviceCase{"a first level ends virtualization",
                   kBare,
                   Choice::Of(ExecutionLevel::RequireAdministrator),
                   {"With an execution level", "Require administrator:"},
                   7,
                   37},
        AdviceCase{"per monitor",
                   testsupport::ManifestTemplate(),
                   Choice::Of(DpiAwareness::PerMonitor),
                   {"Per monitor DPI awareness:"},
                   43,
                   7},
        AdviceCase{"per monitor v2, once",
                   kPrefixed,
                   Choice::Of(DpiAwareness::PerMonitorV2),
                   {"Per monitor DPI awareness:"},
                   15,
                   7},
        AdviceCase{"system aware: none", kPrefixed, Choice::Of(DpiAwareness::GdiScaling), {}, 0, 0},
        AdviceCase{
            "UTF-8", kBare, Choice::Toggle(Choice::Utf8CodePage, true), {"UTF-8 code page"}, 6, 4},
        AdviceCase{"long paths",
                   testsupport::ManifestTemplate(),
                   Choice::Toggle(Choice::LongPaths, true),
                   {"Long paths:"},
                   42,
                   7},
        AdviceCase{"long paths off: none",
                   kCompatibility,
                   Choice::Toggle(Choice::LongPaths, false),
                   {},
                   0,
                   0}));

// Text the parser refuses, or that is no manifest, is left alone, and the reason says where.
TEST(Settings, NoEditOfTextThatIsNotAManifest) {
  struct Case {
    const char* text;
    const char* reason;
    int line, column;
  };
  const Case cases[] = {
      {"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">\r\n  <dependency>\r\n</assembly>",
       "not well-formed", 3, 3},
      {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE assembly [<!ENTITY e \"x\">]>\r\n<assembly/>",
       "document type declaration", 2, 1},
      {"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v3\"/>", "not a manifest's <assembly>", 1,
       1},
      {"", "not well-formed", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading r = ReadSettings(c.text);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_EQ(r.errorAt.line, c.line);
    EXPECT_EQ(r.errorAt.column, c.column);
    const Edit e = Apply(c.text, Choice::Toggle(Choice::LongPaths, true));
    EXPECT_FALSE(e.changed);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.error, r.error);
  }
}

TEST(Settings, AnotherVersionOfTheCommonControlsIsPutRightWhereItStands) {
  std::string text = testsupport::ManifestTemplate();
  text.replace(text.find("\"6.0.0.0\""), 9, "\"5.82.0.0\"");
  EXPECT_FALSE(ReadSettings(text).settings.commonControls6);
  const Edit edit = Apply(text, Choice::Toggle(Choice::CommonControls6, true));
  EXPECT_EQ(edit.text, testsupport::ManifestTemplate());
}

TEST(Settings, AdviceColumnsCountTheCodePagesCharacters) {
  const testsupport::CodePageGuard cp(932);
  // Two double-byte characters (the second with an ASCII trail byte) before the setting.
  const std::string text = Lines({
      kAssembly,
      "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>",
      "    <!--\x93\xfa\x96\x5c--><longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
      "WindowsSettings\">false</longPathAware>",
      "  </windowsSettings></application>",
      "</assembly>",
  });
  const Edit edit = Apply(text, Choice::Toggle(Choice::LongPaths, true));
  ASSERT_TRUE(edit.changed);
  EXPECT_NE(edit.text.find("\x93\xfa\x96\x5c--><longPathAware"), std::string::npos);
  EXPECT_NE(edit.text.find(">true</longPathAware>"), std::string::npos);
  ASSERT_EQ(edit.advice.size(), 1u);
  EXPECT_EQ(edit.advice[0].at.line, 3);
  EXPECT_EQ(edit.advice[0].at.column, 14);
}

TEST(Settings, DeeplyNestedTextIsReadWithoutRecursion) {
  const int depth = 200000;
  std::string text =
      std::string(kAssembly) + "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">";
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  text += "</trustInfo></assembly>";
  const Edit edit = Apply(text, Choice::Of(ExecutionLevel::AsInvoker));
  ASSERT_EQ(edit.error, "");
  EXPECT_EQ(ReadSettings(edit.text).settings.level, ExecutionLevel::AsInvoker);
}

// The editor holds code-page text whatever the declaration names, and Save encodes it later.
TEST(Settings, TheDeclaredEncodingDoesNotChangeHowTheTextIsRead) {
  for (const char* encoding : {"UTF-16", "Shift_JIS", "windows-1252", "UTF-8", "x-unknown"}) {
    SCOPED_TRACE(encoding);
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                             "\"?>\r\n" + kAssembly + "\r\n  <!-- caf\xE9 -->\r\n</assembly>\r\n";
    const Edit edit = Apply(text, Choice::Toggle(Choice::LongPaths, true));
    EXPECT_EQ(edit.error, "");
    EXPECT_TRUE(ReadSettings(edit.text).settings.longPaths);
    EXPECT_NE(edit.text.find("<!-- caf\xE9 -->\r\n  <application"), std::string::npos) << edit.text;
  }
}

}  // namespace
}  // namespace pkgtest
