#include "ManifestSettings.h"

#include <optional>
#include <utility>

#include "ManifestEditor.h"
#include "manifestcheck/Names.h"

namespace manifestsettings {

using manifestxml::Document;
using manifestxml::Editor;
using manifestxml::Element;
using manifestxml::kNone;
using manifestxml::Node;
using manifestxml::Scope;
using manifestxml::ScopeAt;

namespace {

using manifestcheck::names::kAsmV1;
using manifestcheck::names::kAsmV2;
using manifestcheck::names::kAsmV3;
using manifestcheck::names::kCommonControls;
using manifestcheck::names::kCompatibility;
const std::string kSettings2005 = manifestcheck::names::SettingsNamespace(2005);
const std::string kSettings2016 = manifestcheck::names::SettingsNamespace(2016);
const std::string kSettings2017 = manifestcheck::names::SettingsNamespace(2017);
const std::string kSettings2019 = manifestcheck::names::SettingsNamespace(2019);
constexpr const auto& kSupportedOs = manifestcheck::names::kSupportedOsIds;
static_assert(kSupportedOs.size() == kWindowsVersions);

constexpr std::array<std::string_view, 4> kLevelNames = {"", "asInvoker", "highestAvailable",
                                                         "requireAdministrator"};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsAsm(std::string_view ns) {
  return ns == kAsmV1 || ns == kAsmV2 || ns == kAsmV3;
}
bool IsTrustNs(std::string_view ns) {
  return ns == kAsmV2 || ns == kAsmV3;
}

// The element children of parent with this name, in a namespace ns accepts.
std::vector<std::size_t> Kids(const Document& doc, std::size_t parent, std::string_view local,
                              bool (*ns)(std::string_view)) {
  std::vector<std::size_t> out;
  if (parent == kNone) return out;
  for (std::size_t c : doc.elements[parent].children)
    if (doc.elements[c].local == local && ns(doc.elements[c].ns)) out.push_back(c);
  return out;
}

std::size_t First(const std::vector<std::size_t>& v) {
  return v.empty() ? kNone : v.front();
}

std::size_t Root(const Document& doc) {
  if (doc.elements.empty()) return kNone;
  const Element& r = doc.elements.front();
  return r.local == "assembly" && r.ns == kAsmV1 ? 0 : kNone;
}

// The <windowsSettings> blocks Windows reads, in order.
std::vector<std::size_t> SettingsBlocks(const Document& doc) {
  std::vector<std::size_t> out;
  for (std::size_t app : Kids(doc, Root(doc), "application", IsAsm))
    for (std::size_t ws : Kids(doc, app, "windowsSettings", IsAsm)) out.push_back(ws);
  return out;
}

std::vector<std::size_t> SettingElements(const Document& doc, std::string_view local,
                                         std::string_view ns) {
  std::vector<std::size_t> out;
  for (std::size_t ws : SettingsBlocks(doc))
    for (std::size_t c : doc.elements[ws].children)
      if (doc.elements[c].local == local && doc.elements[c].ns == ns) out.push_back(c);
  return out;
}

// The first occurrence's value, trimmed ("" when there is none).
std::optional<std::string> SettingValue(const Document& doc, std::string_view local,
                                        std::string_view ns) {
  const std::vector<std::size_t> all = SettingElements(doc, local, ns);
  if (all.empty()) return std::nullopt;
  return Trimmed(doc.elements[all.front()].text);
}

std::vector<std::size_t> ExecutionLevels(const Document& doc) {
  std::vector<std::size_t> out;
  // Windows takes the element anywhere inside <trustInfo>. Elements are in document order and
  // a subtree is a run of them, so no recursion is needed however deep the text nests.
  for (std::size_t t : Kids(doc, Root(doc), "trustInfo", IsTrustNs)) {
    const std::size_t end = doc.elements[t].end;
    for (std::size_t e = t + 1; e < doc.elements.size() && doc.elements[e].begin < end; ++e)
      if (doc.elements[e].local == "requestedExecutionLevel" && IsTrustNs(doc.elements[e].ns))
        out.push_back(e);
  }
  return out;
}

std::vector<std::size_t> SupportedOsElements(const Document& doc, std::size_t version) {
  auto isCompat = [](std::string_view ns) { return ns == kCompatibility; };
  std::vector<std::size_t> out;
  for (std::size_t c : Kids(doc, Root(doc), "compatibility", isCompat))
    for (std::size_t a : Kids(doc, c, "application", isCompat))
      for (std::size_t s : Kids(doc, a, "supportedOS", isCompat)) {
        const manifestxml::Attribute* id = doc.elements[s].Find("Id");
        if (id && (version == kNone || Lower(Trimmed(id->value)) == kSupportedOs[version]))
          out.push_back(s);
      }
  return out;
}

// The <assemblyIdentity> elements of the dependencies that name the common controls.
std::vector<std::size_t> CommonControls(const Document& doc) {
  std::vector<std::size_t> out;
  for (std::size_t d : Kids(doc, Root(doc), "dependency", IsAsm))
    for (std::size_t da : Kids(doc, d, "dependentAssembly", IsAsm))
      for (std::size_t id : Kids(doc, da, "assemblyIdentity", IsAsm)) {
        const manifestxml::Attribute* name = doc.elements[id].Find("name");
        if (name && Lower(Trimmed(name->value)) == kCommonControls) {
          out.push_back(id);
          break;
        }
      }
  return out;
}

// Version 6.0.0.0 is the only one there is, and the one that themes the program's controls.
bool IsVersion6(const Element& identity) {
  const manifestxml::Attribute* version = identity.Find("version");
  return version && Trimmed(version->value) == "6.0.0.0";
}

DpiAwareness ReadDpi(const Document& doc) {
  std::optional<DpiAwareness> dpi;
  if (const auto awareness = SettingValue(doc, "dpiAwareness", kSettings2016)) {
    // Windows takes the first item of the list it knows.
    std::string_view rest = *awareness;
    while (!dpi) {
      const std::size_t comma = rest.find(',');
      const std::string item = Lower(Trimmed(rest.substr(0, comma)));
      if (item == "permonitorv2") dpi = DpiAwareness::PerMonitorV2;
      if (item == "permonitor") dpi = DpiAwareness::PerMonitor;
      if (item == "system") dpi = DpiAwareness::SystemAware;
      if (item == "unaware") dpi = DpiAwareness::NotAware;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (!dpi) {
    const std::string aware = Lower(SettingValue(doc, "dpiAware", kSettings2005).value_or(""));
    dpi = aware == "true"                                ? DpiAwareness::SystemAware
          : aware == "true/pm" || aware == "per monitor" ? DpiAwareness::PerMonitor
                                                         : DpiAwareness::NotAware;
  }
  if (*dpi == DpiAwareness::NotAware &&
      Lower(SettingValue(doc, "gdiScaling", kSettings2017).value_or("")) == "true")
    dpi = DpiAwareness::GdiScaling;
  return *dpi;
}

Settings Read(const Document& doc) {
  Settings s;
  if (const std::vector<std::size_t> levels = ExecutionLevels(doc); !levels.empty())
    if (const manifestxml::Attribute* l = doc.elements[levels.front()].Find("level")) {
      const std::string v = Lower(Trimmed(l->value));
      for (std::size_t i = 1; i < kLevelNames.size(); ++i)
        if (v == Lower(kLevelNames[i])) s.level = static_cast<ExecutionLevel>(i);
    }
  s.dpi = ReadDpi(doc);
  for (std::size_t v = 0; v < kWindowsVersions; ++v)
    s.supportedOs[v] = !SupportedOsElements(doc, v).empty();
  s.longPaths = Lower(SettingValue(doc, "longPathAware", kSettings2016).value_or("")) == "true";
  // Windows compares this value case by case.
  s.utf8CodePage = SettingValue(doc, "activeCodePage", kSettings2019).value_or("") == "UTF-8";
  for (std::size_t id : CommonControls(doc)) s.commonControls6 |= IsVersion6(doc.elements[id]);
  return s;
}

Node Setting(std::string_view ns, std::string local, std::string value) {
  return Node{ns, std::move(local), {}, std::move(value), {}};
}

// The <windowsSettings> a new setting in namespace ns goes into: one whose scope already names
// that namespace, else the first; created (with its <application>) where there is none.
void InsertSetting(Editor& ed, const Node& setting) {
  const Document& doc = ed.Doc();
  const std::vector<std::size_t> blocks = SettingsBlocks(doc);
  if (!blocks.empty()) {
    std::size_t into = blocks.front();
    for (std::size_t ws : blocks) {
      const Scope s = ScopeAt(doc, ws);
      if (s.defaultNs == setting.ns || s.PrefixFor(setting.ns)) {
        into = ws;
        break;
      }
    }
    ed.Insert(into, setting);
    return;
  }
  Node ws{kAsmV3, "windowsSettings", {}, {}, {setting}};
  if (const std::size_t app = First(Kids(doc, Root(doc), "application", IsAsm)); app != kNone) {
    ws.ns = doc.elements[app].ns;
    ed.Insert(app, ws);
    return;
  }
  ed.Insert(Root(doc), Node{kAsmV3, "application", {}, {}, {ws}});
}

// Makes the setting read `value` everywhere it stands, or inserts it; an empty value removes it.
void SetSetting(Editor& ed, std::string_view local, std::string_view ns, std::string_view value) {
  std::vector<std::size_t> all = SettingElements(ed.Doc(), local, ns);
  if (value.empty()) {
    while (!all.empty()) {
      ed.Remove(all.front(), 2);
      all = SettingElements(ed.Doc(), local, ns);
    }
    return;
  }
  if (all.empty()) {
    InsertSetting(ed, Setting(ns, std::string(local), std::string(value)));
    return;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t e = SettingElements(ed.Doc(), local, ns)[i];
    if (Trimmed(ed.At(e).text) != value) ed.SetText(e, value);
  }
}

void SetLevel(Editor& ed, ExecutionLevel level) {
  const std::string name(kLevelNames[static_cast<std::size_t>(level)]);
  const Document& doc = ed.Doc();
  if (const std::vector<std::size_t> levels = ExecutionLevels(doc); !levels.empty()) {
    ed.SetAttribute(levels.front(), "level", name);
    return;
  }
  Node node{kAsmV3, "requestedExecutionLevel", {{"level", name}, {"uiAccess", "false"}}, {}, {}};
  const std::size_t trust = First(Kids(doc, Root(doc), "trustInfo", IsTrustNs));
  if (trust == kNone) {
    ed.Insert(Root(doc), Node{kAsmV3,
                              "trustInfo",
                              {},
                              {},
                              {Node{kAsmV3,
                                    "security",
                                    {},
                                    {},
                                    {Node{kAsmV3, "requestedPrivileges", {}, {}, {node}}}}}});
    return;
  }
  // Each missing level in the namespace of the element that holds it (a common form declares
  // asm.v2 on <trustInfo> and asm.v3 on <requestedPrivileges>).
  auto nsOf = [&](std::size_t e) { return doc.elements[e].ns == kAsmV2 ? kAsmV2 : kAsmV3; };
  const std::size_t security = First(Kids(doc, trust, "security", IsTrustNs));
  if (security == kNone) {
    const std::string_view ns = nsOf(trust);
    node.ns = ns;
    ed.Insert(trust,
              Node{ns, "security", {}, {}, {Node{ns, "requestedPrivileges", {}, {}, {node}}}});
    return;
  }
  const std::size_t privileges = First(Kids(doc, security, "requestedPrivileges", IsTrustNs));
  if (privileges == kNone) {
    node.ns = nsOf(security);
    ed.Insert(security, Node{node.ns, "requestedPrivileges", {}, {}, {node}});
    return;
  }
  node.ns = nsOf(privileges);
  ed.Insert(privileges, node);
}

void SetDpi(Editor& ed, DpiAwareness dpi) {
  std::string aware, awareness, gdi;
  switch (dpi) {
    case DpiAwareness::NotAware:
      break;
    case DpiAwareness::SystemAware:
      aware = "true";
      break;
    case DpiAwareness::PerMonitor:
      aware = "true/pm";
      awareness = "PerMonitor";
      break;
    case DpiAwareness::PerMonitorV2:
      // Windows before 10 1607 reads only dpiAware.
      aware = "true/pm";
      awareness = "PerMonitorV2, PerMonitor";
      break;
    case DpiAwareness::GdiScaling:
      gdi = "true";
      break;
  }
  struct Wanted {
    std::string_view local, ns;
    std::string value;
  };
  std::vector<Wanted> wanted = {{"dpiAware", kSettings2005, aware},
                                {"dpiAwareness", kSettings2016, awareness}};
  // gdiScaling false says what no setting says: it stays where it is.
  if (!gdi.empty() ||
      Lower(SettingValue(ed.Doc(), "gdiScaling", kSettings2017).value_or("")) == "true")
    wanted.push_back({"gdiScaling", kSettings2017, gdi});
  // What stays is written before what goes, so that the block which holds the settings is
  // emptied (and removed) only when none is left in it.
  for (const Wanted& w : wanted)
    if (!w.value.empty()) SetSetting(ed, w.local, w.ns, w.value);
  for (const Wanted& w : wanted)
    if (w.value.empty()) SetSetting(ed, w.local, w.ns, "");
}

void SetSupportedOs(Editor& ed, std::size_t version, bool on) {
  if (!on) {
    for (auto all = SupportedOsElements(ed.Doc(), version); !all.empty();
         all = SupportedOsElements(ed.Doc(), version))
      ed.Remove(all.front(), 2);
    return;
  }
  const Document& doc = ed.Doc();
  const Node os{
      kCompatibility, "supportedOS", {{"Id", std::string(kSupportedOs[version])}}, {}, {}};
  auto isCompat = [](std::string_view ns) { return ns == kCompatibility; };
  const std::size_t compat = First(Kids(doc, Root(doc), "compatibility", isCompat));
  if (compat == kNone) {
    ed.Insert(Root(doc), Node{kCompatibility,
                              "compatibility",
                              {},
                              {},
                              {Node{kCompatibility, "application", {}, {}, {os}}}});
    return;
  }
  const std::size_t app = First(Kids(doc, compat, "application", isCompat));
  if (app == kNone) {
    ed.Insert(compat, Node{kCompatibility, "application", {}, {}, {os}});
    return;
  }
  // In the order of the versions, before the first later one.
  std::size_t before = kNone;
  for (std::size_t later = version + 1; later < kWindowsVersions && before == kNone; ++later)
    for (std::size_t s : SupportedOsElements(doc, later))
      if (doc.elements[s].parent == app) {
        before = s;
        break;
      }
  ed.Insert(app, os, before);
}

void SetCommonControls(Editor& ed, bool on) {
  if (!on) {
    for (auto all = CommonControls(ed.Doc()); !all.empty(); all = CommonControls(ed.Doc()))
      ed.Remove(ed.At(all.front()).parent, 1);
    return;
  }
  // A dependency on another version is put right where it stands.
  if (const std::vector<std::size_t> all = CommonControls(ed.Doc()); !all.empty()) {
    ed.SetAttribute(all.front(), "version", "6.0.0.0");
    return;
  }
  const Node identity{kAsmV1,
                      "assemblyIdentity",
                      {{"type", "win32"},
                       {"name", "Microsoft.Windows.Common-Controls"},
                       {"version", "6.0.0.0"},
                       {"publicKeyToken", "6595b64144ccf1df"},
                       {"language", "*"},
                       {"processorArchitecture", "*"}},
                      {},
                      {}};
  const Node dependent{kAsmV1, "dependentAssembly", {}, {}, {identity}};
  ed.Insert(Root(ed.Doc()), Node{kAsmV1, "dependency", {}, {}, {dependent}});
}

constexpr const char* kVirtualization =
    "With an execution level Windows no longer virtualizes the program: its writes to "
    "protected folders and registry keys fail instead of going to the user's own copy.";
constexpr const char* kAdministrator =
    "Require administrator: where policy elevates only signed programs, an unsigned program "
    "does not start (\"A referral was returned from the server\").";
constexpr const char* kUiAccess =
    "uiAccess true: Windows starts the program only when it is signed and installed in a "
    "protected folder such as Program Files.";
constexpr const char* kPerMonitor =
    "Per monitor DPI awareness: this IDE's component library scales forms for the system DPI "
    "at most; on a monitor of another DPI the program's forms stay unscaled.";
constexpr const char* kUtf8 =
    "UTF-8 code page (Windows 10 1903 and later): every conversion between the program's "
    "8-bit strings and Windows' own changes meaning, and the console's code page does not "
    "follow it.";
constexpr const char* kLongPaths =
    "Long paths: Windows also needs long paths enabled on the machine, and the program's own "
    "buffers of MAX_PATH characters still limit it.";

std::vector<Advice> AdviceFor(const Choice& c, const Settings& before, const Editor& ed) {
  const Document& doc = ed.Doc();
  std::vector<Advice> out;
  auto add = [&](std::size_t offset, const char* text) {
    out.push_back({manifestxml::PlaceOf(ed.Text(), offset), text});
  };
  auto settingAt = [&](std::string_view local, std::string_view ns) {
    const std::size_t e = First(SettingElements(doc, local, ns));
    return e == kNone ? 0 : doc.elements[e].begin;
  };
  switch (c.kind) {
    case Choice::Level: {
      const std::size_t e = First(ExecutionLevels(doc));
      if (e == kNone) break;
      const Element& el = doc.elements[e];
      const manifestxml::Attribute* level = el.Find("level");
      const std::size_t at = level ? level->valueBegin : el.begin;
      if (before.level == ExecutionLevel::None) add(at, kVirtualization);
      if (static_cast<ExecutionLevel>(c.value) == ExecutionLevel::RequireAdministrator)
        add(at, kAdministrator);
      if (const manifestxml::Attribute* ui = el.Find("uiAccess");
          ui && Lower(Trimmed(ui->value)) == "true")
        add(ui->valueBegin, kUiAccess);
      break;
    }
    case Choice::Dpi:
      if (c.value == static_cast<int>(DpiAwareness::PerMonitor) ||
          c.value == static_cast<int>(DpiAwareness::PerMonitorV2))
        add(settingAt("dpiAwareness", kSettings2016), kPerMonitor);
      break;
    case Choice::Utf8CodePage:
      if (c.on) add(settingAt("activeCodePage", kSettings2019), kUtf8);
      break;
    case Choice::LongPaths:
      if (c.on) add(settingAt("longPathAware", kSettings2016), kLongPaths);
      break;
    default:
      break;
  }
  return out;
}

bool Holds(const Settings& s, const Choice& c) {
  switch (c.kind) {
    case Choice::Level:
      return static_cast<int>(s.level) == c.value;
    case Choice::Dpi:
      return static_cast<int>(s.dpi) == c.value;
    case Choice::SupportedOs:
      return s.supportedOs[static_cast<std::size_t>(c.value)] == c.on;
    case Choice::LongPaths:
      return s.longPaths == c.on;
    case Choice::Utf8CodePage:
      return s.utf8CodePage == c.on;
    case Choice::CommonControls6:
      return s.commonControls6 == c.on;
  }
  return true;
}

bool Valid(const Choice& c) {
  switch (c.kind) {
    case Choice::Level:
      return c.value > 0 && c.value < static_cast<int>(kLevelNames.size());
    case Choice::Dpi:
      return c.value >= 0 && c.value <= static_cast<int>(DpiAwareness::GdiScaling);
    case Choice::SupportedOs:
      return c.value >= 0 && c.value < static_cast<int>(kWindowsVersions);
    default:
      return true;
  }
}

}  // namespace

std::string_view SupportedOsId(Windows version) {
  return kSupportedOs[static_cast<std::size_t>(version)];
}

Reading ReadSettings(std::string_view text) {
  Reading r;
  const Document doc = manifestxml::Parse(text);
  if (!doc.error.empty()) {
    r.error = doc.error;
    r.errorAt = manifestxml::PlaceOf(text, doc.errorOffset);
  } else if (Root(doc) == kNone) {
    r.error = "the root element is not a manifest's <assembly> (in the namespace " +
              std::string(kAsmV1) + ")";
    r.errorAt = manifestxml::PlaceOf(text, doc.elements.empty() ? 0 : doc.elements[0].begin);
  } else {
    r.settings = Read(doc);
  }
  return r;
}

Edit Apply(std::string_view text, const Choice& choice) {
  Edit out;
  out.text = std::string(text);
  const Reading reading = ReadSettings(text);
  if (!reading.error.empty()) {
    out.error = reading.error;
    out.errorAt = reading.errorAt;
    return out;
  }
  if (!Valid(choice)) {
    out.error = "no such choice";
    return out;
  }
  if (Holds(reading.settings, choice)) return out;
  Editor ed(text);
  switch (choice.kind) {
    case Choice::Level:
      SetLevel(ed, static_cast<ExecutionLevel>(choice.value));
      break;
    case Choice::Dpi:
      SetDpi(ed, static_cast<DpiAwareness>(choice.value));
      break;
    case Choice::SupportedOs:
      SetSupportedOs(ed, static_cast<std::size_t>(choice.value), choice.on);
      break;
    case Choice::LongPaths:
      SetSetting(ed, "longPathAware", kSettings2016, choice.on ? "true" : "");
      break;
    case Choice::Utf8CodePage:
      SetSetting(ed, "activeCodePage", kSettings2019, choice.on ? "UTF-8" : "");
      break;
    case Choice::CommonControls6:
      SetCommonControls(ed, choice.on);
      break;
  }
  if (!ed.Doc().error.empty()) {
    // An edit of well-formed text stays well-formed; should one not, the text is kept.
    out.error = "the setting could not be written (" + ed.Doc().error + ")";
    return out;
  }
  out.advice = AdviceFor(choice, reading.settings, ed);
  out.text = ed.Text();
  out.changed = out.text != text;
  return out;
}

}  // namespace manifestsettings
