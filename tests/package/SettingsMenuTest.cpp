// The settings' items of the editor's menu in the dialog: each chosen by its accelerators is
// the engine's edit of the text, undone byte for byte by one Ctrl+Z, and checked when the menu
// opens again; disabled on text that is not well-formed, with the reason in the messages; advice
// in the messages at the setting's line and column.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ManifestMenu.h"
#include "ManifestSettings.h"
#include "ManifestSettingsMenu.h"
#include "SettingsShapes.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace pkgtest {
namespace {

using namespace manifestsettings;

std::vector<testsupport::Step> ShiftF10() {
  return {testsupport::Step{vcl::KeyInput{vcl::VK_F10, {vcl::ssShift}}}};
}

vcl::TMemo& Editor(vcl::TCustomForm& form) {
  return dynamic_cast<vcl::TMemo&>(*form.FindComponent("txtManifest"));
}

// The menu as it stands once it has been told the menu is opening.
vcl::TPopupMenu& OpenedMenu(vcl::TCustomForm& form) {
  auto& menu = dynamic_cast<vcl::TPopupMenu&>(*form.FindComponent(kManifestMenuName));
  if (menu.OnPopup) menu.OnPopup(&menu);
  return menu;
}

// An item of the menu: the keys that choose it once the menu is open, and what choosing it asks
// of the text (a toggle asks for the opposite of what the text says).
struct MenuItem {
  const char* keys;
  const char* name;
  Choice::Kind kind;
  int value = 0;
};

const MenuItem kItems[] = {
    {"ei", "miAsInvoker", Choice::Level, static_cast<int>(ExecutionLevel::AsInvoker)},
    {"eh", "miHighestAvailable", Choice::Level, static_cast<int>(ExecutionLevel::HighestAvailable)},
    {"ea", "miRequireAdministrator", Choice::Level,
     static_cast<int>(ExecutionLevel::RequireAdministrator)},
    {"in", "miDpiNotAware", Choice::Dpi, static_cast<int>(DpiAwareness::NotAware)},
    {"is", "miDpiSystemAware", Choice::Dpi, static_cast<int>(DpiAwareness::SystemAware)},
    {"ip", "miDpiPerMonitor", Choice::Dpi, static_cast<int>(DpiAwareness::PerMonitor)},
    {"iv", "miDpiPerMonitorV2", Choice::Dpi, static_cast<int>(DpiAwareness::PerMonitorV2)},
    {"ig", "miDpiGdiScaling", Choice::Dpi, static_cast<int>(DpiAwareness::GdiScaling)},
    {"wv", "miWindowsVista", Choice::SupportedOs, static_cast<int>(Windows::Vista)},
    {"w7", "miWindows7", Choice::SupportedOs, static_cast<int>(Windows::Seven)},
    {"w8", "miWindows8", Choice::SupportedOs, static_cast<int>(Windows::Eight)},
    {"w1", "miWindows81", Choice::SupportedOs, static_cast<int>(Windows::EightOne)},
    {"w0", "miWindows10", Choice::SupportedOs, static_cast<int>(Windows::TenAndEleven)},
    {"l", "miLongPaths", Choice::LongPaths},
    {"8", "miUtf8CodePage", Choice::Utf8CodePage},
    {"m", "miCommonControls6", Choice::CommonControls6},
};

// The choice the item makes on a text that reads `s`, and whether the item is checked after.
Choice ChoiceOn(const MenuItem& item, const Settings& s) {
  switch (item.kind) {
    case Choice::Level:
    case Choice::Dpi:
      return {item.kind, item.value, true};
    case Choice::SupportedOs:
      return Choice::Of(static_cast<Windows>(item.value),
                        !s.Supports(static_cast<Windows>(item.value)));
    case Choice::LongPaths:
      return Choice::Toggle(item.kind, !s.longPaths);
    case Choice::Utf8CodePage:
      return Choice::Toggle(item.kind, !s.utf8CodePage);
    case Choice::CommonControls6:
      return Choice::Toggle(item.kind, !s.commonControls6);
  }
  return {};
}

struct MenuCase {
  const char* shape;
  const std::string* text;
  MenuItem item;
};
void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.shape << " " << c.item.name;
}

std::vector<MenuCase> MenuCases() {
  const std::pair<const char*, const std::string*> shapes[] = {{"template", &ManifestTemplate()},
                                                               {"prefixed", &kPrefixed},
                                                               {"bare", &kBare},
                                                               {"compatibility", &kCompatibility}};
  std::vector<MenuCase> cases;
  for (const auto& [name, text] : shapes)
    for (const MenuItem& item : kItems) cases.push_back({name, text, item});
  return cases;
}

class SettingsItem : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SettingsItem, IsOneEditThatCtrlZUndoesAndIsCheckedAfter) {
  const MenuCase& c = GetParam();
  const Choice choice = ChoiceOn(c.item, ReadSettings(*c.text).settings);
  const Edit expected = Apply(*c.text, choice);
  ASSERT_EQ(expected.error, "");
  Road s;
  s.OpenDemo();
  std::string chosen, undone;
  bool checked = !choice.on;
  s.Run(Do([&](vcl::TCustomForm& f) { Editor(f).SetText(*c.text); }) + ShiftF10() +
        Keys(c.item.keys) + Do([&](vcl::TCustomForm& f) {
          chosen = Editor(f).Text();
          checked = FindMenuItem(OpenedMenu(f), c.item.name)->Checked;
        }) +
        Keys("^z") + Do([&](vcl::TCustomForm& f) { undone = Editor(f).Text(); }) + Keys("%c"));
  EXPECT_EQ(chosen, expected.text);
  EXPECT_EQ(checked, choice.on);
  EXPECT_EQ(undone, *c.text);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, SettingsItem, ::testing::ValuesIn(MenuCases()),
                         [](const auto& info) {
                           return std::string(info.param.shape) + "_" + info.param.item.name;
                         });

TEST(SettingsItems, TheCurrentChoiceIsCheckedAndChangesNothing) {
  Road s;
  s.OpenDemo();
  std::vector<std::string> checked;
  std::string after;
  bool canUndo = true;
  s.Run(ShiftF10() + Keys("ea") + Do([&](vcl::TCustomForm& f) {
          after = Editor(f).Text();
          canUndo = Editor(f).CanUndo();
          vcl::TPopupMenu& menu = OpenedMenu(f);
          for (const char* name : {"miAsInvoker", "miHighestAvailable", "miRequireAdministrator",
                                   "miDpiNotAware", "miDpiSystemAware", "miWindows7", "miLongPaths",
                                   "miUtf8CodePage", "miCommonControls6"})
            if (FindMenuItem(menu, name)->Checked) checked.push_back(name);
        }) +
        Keys("%c"));
  EXPECT_EQ(after, ManifestTemplate());
  EXPECT_FALSE(canUndo);
  EXPECT_EQ(checked, (std::vector<std::string>{"miRequireAdministrator", "miDpiNotAware",
                                               "miCommonControls6"}));
}

TEST(SettingsItems, AToggleTakesTheSettingAwayAgain) {
  Road s;
  s.OpenDemo();
  std::string twice, off;
  s.Run(ShiftF10() + Keys("l") + ShiftF10() + Keys("l") +
        Do([&](vcl::TCustomForm& f) { twice = Editor(f).Text(); }) + ShiftF10() + Keys("m") +
        Do([&](vcl::TCustomForm& f) { off = Editor(f).Text(); }) + Keys("%c"));
  EXPECT_EQ(twice, ManifestTemplate());
  EXPECT_EQ(off, Apply(ManifestTemplate(), Choice::Toggle(Choice::CommonControls6, false)).text);
  EXPECT_EQ(off.find("Common-Controls"), std::string::npos);
}

TEST(SettingsItems, AreDisabledOnTextThatIsNotWellFormedAndTheMessagesSayWhy) {
  Road s;
  s.OpenDemo();
  std::string after;
  std::vector<bool> enabled;
  // A "<" typed before the declaration.
  s.Run(Keys("^{HOME}<") + ShiftF10() + Keys("l{ESC}") + ShiftF10() + Keys("{ESC}") +
        Do([&](vcl::TCustomForm& f) {
          after = Editor(f).Text();
          vcl::TPopupMenu& menu = OpenedMenu(f);
          for (const char* name : kSettingsItemNames)
            enabled.push_back(FindMenuItem(menu, name)->Enabled);
          enabled.push_back(FindMenuItem(menu, "miSelectAll")->Enabled);
        }) +
        Keys("%c"));
  EXPECT_EQ(after, "<" + ManifestTemplate());
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, true}));
  int reasons = 0;
  for (const std::string& line : s.RunLog())
    if (line.starts_with("[Manifest Settings] C:\\Work\\Demo\\Demo.exe.manifest(1,2): The "
                         "settings' items are unavailable: the text is not well-formed XML"))
      ++reasons;
  // Once for the text, however often the menu opens on it.
  EXPECT_EQ(reasons, 1) << testing::PrintToString(s.RunLog());
}

TEST(SettingsItems, AdviceGoesToTheMessagesAtTheSetting) {
  Road s;
  s.OpenDemo();
  s.Run(ShiftF10() + Keys("l") + ShiftF10() + Keys("ip") + Keys("%c"));
  const std::vector<std::string> log = s.RunLog();
  auto count = [&](const std::string& start) {
    int n = 0;
    for (const std::string& line : log) n += line.starts_with(start);
    return n;
  };
  const std::string file = "[Manifest Advice] C:\\Work\\Demo\\Demo.exe.manifest";
  EXPECT_EQ(count(file + "(42,7): Long paths: Windows also needs long paths enabled"), 1)
      << testing::PrintToString(log);
  EXPECT_EQ(count(file + "(44,7): Per monitor DPI awareness:"), 1) << testing::PrintToString(log);
  EXPECT_EQ(count("[Manifest Advice]"), 2);
}

}  // namespace
}  // namespace pkgtest
