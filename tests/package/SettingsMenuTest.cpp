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
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace pkgtest {
namespace {

using namespace manifestsettings;

std::vector<testsupport::Step> ShiftF10() {
  return {testsupport::Step{vcl::KeyInput{vcl::VK_F10, {vcl::ssShift}}}};
}

const vcl::TMemo& Editor(vcl::TCustomForm& form) {
  return dynamic_cast<const vcl::TMemo&>(*form.FindComponent("txtManifest"));
}

// The menu as it stands once it has been told the menu is opening.
vcl::TPopupMenu& OpenedMenu(vcl::TCustomForm& form) {
  auto& menu = dynamic_cast<vcl::TPopupMenu&>(*form.FindComponent(kManifestMenuName));
  if (menu.OnPopup) menu.OnPopup(&menu);
  return menu;
}

struct MenuCase {
  const char* keys;  // after the menu opens
  Choice choice;
  const char* item;  // checked afterwards
};
void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.keys;
}

class SettingsItem : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SettingsItem, IsOneEditThatCtrlZUndoes) {
  const MenuCase& c = GetParam();
  Road s;
  s.OpenDemo();
  std::string chosen, undone;
  bool checked = false;
  s.Run(ShiftF10() + Keys(c.keys) + Do([&](vcl::TCustomForm& f) {
          chosen = Editor(f).Text();
          checked = FindMenuItem(OpenedMenu(f), c.item)->Checked;
        }) +
        Keys("^z") + Do([&](vcl::TCustomForm& f) { undone = Editor(f).Text(); }) + Keys("%c"));
  const Edit expected = Apply(ManifestTemplate(), c.choice);
  ASSERT_TRUE(expected.changed);
  EXPECT_EQ(chosen, expected.text);
  EXPECT_TRUE(checked);
  EXPECT_EQ(undone, ManifestTemplate());
}

INSTANTIATE_TEST_SUITE_P(
    Accelerators, SettingsItem,
    ::testing::Values(MenuCase{"ei", Choice::Of(ExecutionLevel::AsInvoker), "miAsInvoker"},
                      MenuCase{"eh", Choice::Of(ExecutionLevel::HighestAvailable),
                               "miHighestAvailable"},
                      MenuCase{"is", Choice::Of(DpiAwareness::SystemAware), "miDpiSystemAware"},
                      MenuCase{"ip", Choice::Of(DpiAwareness::PerMonitor), "miDpiPerMonitor"},
                      MenuCase{"iv", Choice::Of(DpiAwareness::PerMonitorV2), "miDpiPerMonitorV2"},
                      MenuCase{"ig", Choice::Of(DpiAwareness::GdiScaling), "miDpiGdiScaling"},
                      MenuCase{"wv", Choice::Of(Windows::Vista, true), "miWindowsVista"},
                      MenuCase{"w7", Choice::Of(Windows::Seven, true), "miWindows7"},
                      MenuCase{"w8", Choice::Of(Windows::Eight, true), "miWindows8"},
                      MenuCase{"w1", Choice::Of(Windows::EightOne, true), "miWindows81"},
                      MenuCase{"w0", Choice::Of(Windows::TenAndEleven, true), "miWindows10"},
                      MenuCase{"l", Choice::Toggle(Choice::LongPaths, true), "miLongPaths"},
                      MenuCase{"8", Choice::Toggle(Choice::Utf8CodePage, true), "miUtf8CodePage"}));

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
