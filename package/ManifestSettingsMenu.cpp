#include "ManifestSettingsMenu.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ManifestQuestion.h"
#include "ManifestSettings.h"
#include "ToolsAPI.h"
#include "rtl/CodePage.h"

namespace {

using manifestsettings::Choice;
using manifestsettings::DpiAwareness;
using manifestsettings::ExecutionLevel;
using manifestsettings::Settings;
using manifestsettings::Windows;

constexpr const char* kAdvicePrefix = "Manifest Advice";
constexpr const char* kSettingsPrefix = "Manifest Settings";

void SendMessage(const std::string& text, const manifestxml::Place& at, const char* prefix) {
  try {
    if (const IPtr<IOTAMessageServices> messages =
            rtl::Query<IOTAMessageServices>(BorlandIDEServices()))
      messages->AddToolMessage(ManifestFileName(), text, prefix, at.line, at.column);
  } catch (const std::exception&) {
    // Without an IDE to answer there is nowhere to say it; the edit itself stands.
  }
}

// The first offset at or before `at` where a character of the system code page starts.
std::size_t CharStart(std::string_view text, std::size_t at) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t next = i + rtl::CharLength(text, i);
    if (next > at) break;
    i = next;
  }
  return std::min(i, at);
}

// Replaces the editor's text by `edited` as one edit that one Undo takes back: only the run of
// bytes that differs is replaced, so the caret lands after the change.
void ReplaceAsOneEdit(vcl::TMemo& editor, const std::string& edited) {
  const std::string old = editor.Text();
  std::size_t head = 0;
  while (head < old.size() && head < edited.size() && old[head] == edited[head]) ++head;
  head = CharStart(old, head);
  std::size_t tail = 0;
  while (tail < old.size() - head && tail < edited.size() - head &&
         old[old.size() - 1 - tail] == edited[edited.size() - 1 - tail])
    ++tail;
  // The run ends where a character of the old text starts.
  std::size_t end = old.size() - tail;
  while (end < old.size() && CharStart(old, end) != end) ++end;
  const std::size_t kept = old.size() - end;
  editor.SetSelStart(head);
  editor.SetSelLength(end - head);
  editor.SetSelText(std::string_view(edited).substr(head, edited.size() - kept - head));
}

void Choose(vcl::TMemo& editor, const Choice& choice) {
  if (editor.ReadOnly) return;
  const manifestsettings::Edit edit = manifestsettings::Apply(editor.Text(), choice);
  if (!edit.error.empty()) {
    SendMessage("The setting was not changed: " + edit.error + ".", edit.errorAt, kSettingsPrefix);
    return;
  }
  if (!edit.changed) return;
  if (editor.MaxLength > 0 && edit.text.size() > static_cast<std::size_t>(editor.MaxLength)) {
    // A cut text would be no manifest at all.
    SendMessage("The setting was not changed: the text would be longer than the editor takes (" +
                    std::to_string(editor.MaxLength) + " characters).",
                {}, kSettingsPrefix);
    return;
  }
  ReplaceAsOneEdit(editor, edit.text);
  for (const manifestsettings::Advice& a : edit.advice) SendMessage(a.text, a.at, kAdvicePrefix);
}

struct Items {
  vcl::TMenuItem* line = nullptr;
  std::vector<std::pair<vcl::TMenuItem*, ExecutionLevel>> levels;
  std::vector<std::pair<vcl::TMenuItem*, DpiAwareness>> dpi;
  std::vector<std::pair<vcl::TMenuItem*, Windows>> windows;
  vcl::TMenuItem* longPaths = nullptr;
  vcl::TMenuItem* utf8 = nullptr;
  vcl::TMenuItem* commonControls = nullptr;
  std::vector<vcl::TMenuItem*> top;
  // The reason last sent, so that a menu opened again on the same text says it once.
  std::string reported;
};

vcl::TMenuItem* NewItem(vcl::TPopupMenu& menu, vcl::TMenuItem* parent, const char* name,
                        const char* caption, std::function<void()> click) {
  auto* item = new vcl::TMenuItem(menu.Owner());
  item->SetName(name);
  item->SetCaption(caption);
  if (click) item->OnClick = [click = std::move(click)](vcl::TObject*) { click(); };
  parent->Add(item);
  return item;
}

void Update(Items& items, const vcl::TMemo& editor) {
  const manifestsettings::Reading reading = manifestsettings::ReadSettings(editor.Text());
  const bool usable = reading.error.empty() && !editor.ReadOnly;
  for (vcl::TMenuItem* item : items.top) item->Enabled = usable;
  if (!reading.error.empty()) {
    const std::string reason = "The settings' items are unavailable: " + reading.error + ".";
    const std::string key = reason + std::to_string(reading.errorAt.line) + ":" +
                            std::to_string(reading.errorAt.column) + editor.Text();
    if (key != items.reported) SendMessage(reason, reading.errorAt, kSettingsPrefix);
    items.reported = key;
  } else {
    items.reported.clear();
  }
  const Settings& s = reading.settings;
  for (auto& [item, level] : items.levels) item->Checked = s.level == level;
  for (auto& [item, dpi] : items.dpi) item->Checked = s.dpi == dpi;
  for (auto& [item, version] : items.windows) item->Checked = s.Supports(version);
  items.longPaths->Checked = s.longPaths;
  items.utf8->Checked = s.utf8CodePage;
  items.commonControls->Checked = s.commonControls6;
}

}  // namespace

void AddSettingsItems(vcl::TPopupMenu& menu, vcl::TMemo& editor) {
  auto items = std::make_shared<Items>();
  vcl::TMemo* ed = &editor;
  items->line = NewItem(menu, menu.Items(), "miLine4", "-", nullptr);

  vcl::TMenuItem* level =
      NewItem(menu, menu.Items(), kSettingsItemNames[0], "&Execution level", nullptr);
  const std::pair<const char*, ExecutionLevel> levels[] = {
      {"As &invoker", ExecutionLevel::AsInvoker},
      {"&Highest available", ExecutionLevel::HighestAvailable},
      {"Require &administrator", ExecutionLevel::RequireAdministrator}};
  const char* const levelNames[] = {"miAsInvoker", "miHighestAvailable", "miRequireAdministrator"};
  for (std::size_t i = 0; i < std::size(levels); ++i) {
    const ExecutionLevel l = levels[i].second;
    items->levels.emplace_back(NewItem(menu, level, levelNames[i], levels[i].first,
                                       [ed, l] { Choose(*ed, Choice::Of(l)); }),
                               l);
  }

  vcl::TMenuItem* dpi =
      NewItem(menu, menu.Items(), kSettingsItemNames[1], "DP&I awareness", nullptr);
  const std::pair<const char*, DpiAwareness> dpis[] = {
      {"&Not aware", DpiAwareness::NotAware},
      {"&System aware", DpiAwareness::SystemAware},
      {"&Per monitor", DpiAwareness::PerMonitor},
      {"Per monitor &v2", DpiAwareness::PerMonitorV2},
      {"&GDI scaling", DpiAwareness::GdiScaling}};
  const char* const dpiNames[] = {"miDpiNotAware", "miDpiSystemAware", "miDpiPerMonitor",
                                  "miDpiPerMonitorV2", "miDpiGdiScaling"};
  for (std::size_t i = 0; i < std::size(dpis); ++i) {
    const DpiAwareness d = dpis[i].second;
    items->dpi.emplace_back(
        NewItem(menu, dpi, dpiNames[i], dpis[i].first, [ed, d] { Choose(*ed, Choice::Of(d)); }), d);
  }

  vcl::TMenuItem* windows =
      NewItem(menu, menu.Items(), kSettingsItemNames[2], "Supported &Windows", nullptr);
  const std::pair<const char*, Windows> versions[] = {
      {"Windows &Vista", Windows::Vista},
      {"Windows &7", Windows::Seven},
      {"Windows &8", Windows::Eight},
      {"Windows 8.&1", Windows::EightOne},
      {"Windows 1&0 and 11", Windows::TenAndEleven}};
  const char* const versionNames[] = {"miWindowsVista", "miWindows7", "miWindows8", "miWindows81",
                                      "miWindows10"};
  for (std::size_t i = 0; i < std::size(versions); ++i) {
    const Windows w = versions[i].second;
    vcl::TMenuItem* item = NewItem(menu, windows, versionNames[i], versions[i].first, nullptr);
    // Each toggles its own Id.
    item->OnClick = [ed, w, item](vcl::TObject*) { Choose(*ed, Choice::Of(w, !item->Checked)); };
    items->windows.emplace_back(item, w);
  }

  auto toggle = [&](const char* name, const char* caption, Choice::Kind kind) {
    vcl::TMenuItem* item = NewItem(menu, menu.Items(), name, caption, nullptr);
    item->OnClick = [ed, kind, item](vcl::TObject*) {
      Choose(*ed, Choice::Toggle(kind, !item->Checked));
    };
    return item;
  };
  items->longPaths = toggle(kSettingsItemNames[3], "&Long paths", Choice::LongPaths);
  items->utf8 = toggle(kSettingsItemNames[4], "UTF-&8 code page", Choice::Utf8CodePage);
  items->commonControls =
      toggle(kSettingsItemNames[5], "Co&mmon controls 6", Choice::CommonControls6);
  items->top = {level, dpi, windows, items->longPaths, items->utf8, items->commonControls};

  vcl::TNotifyEvent before = std::move(menu.OnPopup);
  menu.OnPopup = [before = std::move(before), items, ed](vcl::TObject* sender) {
    if (before) before(sender);
    Update(*items, *ed);
  };
}
