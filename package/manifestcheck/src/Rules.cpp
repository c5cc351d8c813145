// The side-by-side loader's rules over the parsed manifest, its names resolved to namespaces.
// Where Windows' reach is unsure the rule stays quiet: a false alarm over a manifest that works
// is worse than none.
#include <array>
#include <set>
#include <utility>

#include "Internal.h"
#include "manifestcheck/Names.h"

namespace manifestcheck::detail {

namespace {

using names::kAsmV1;
using names::kAsmV2;
using names::kAsmV3;
using names::kCommonControls;
using names::kCommonControlsToken;
using names::kCompatibility;
// The namespace of the Windows Runtime classes a file of the manifest serves.
constexpr std::string_view kWinRt = "urn:schemas-microsoft-com:winrt.v1";
constexpr const auto& kSupportedOs = names::kSupportedOsIds;
constexpr auto SettingsNs = names::SettingsNamespace;

// The namespaces of Windows' own settings, one for each release that added some.
bool IsSettingsNs(std::string_view ns) {
  for (int year : {2005, 2011, 2016, 2017, 2019, 2020})
    if (ns == SettingsNs(year)) return true;
  return false;
}

bool IsAsm(std::string_view ns) {
  return ns == kAsmV1 || ns == kAsmV2 || ns == kAsmV3;
}

std::string Quoted(std::string_view s) {
  return "\"" + Shown(s) + "\"";
}

// Where in the manifest an element stands, as far as the rules care.
enum class Place {
  Assembly,
  Dependency,
  DependentAssembly,
  TrustInfo,
  Compatibility,
  CompatibilityApplication,
  Application,
  WindowsSettings,
  File,
  Elsewhere,
};

class Walker {
 public:
  explicit Walker(Sink& sink) : sink_(sink) {}

  void Run(const Element& root) {
    if (root.local != "assembly" || root.ns != kAsmV1) {
      // Nothing below a root Windows refuses is read.
      sink_.Refuse(root.at, "the root element is <" + Shown(root.qname) + "> in the namespace " +
                                Quoted(root.ns) +
                                "; Windows takes only <assembly> in the namespace " +
                                std::string(kAsmV1));
      return;
    }
    if (root.declaredDefault && *root.declaredDefault != kAsmV1) {
      // Reached through a prefix, the root may still not declare another default namespace:
      // "the manifest has a default namespace specified on the assembly element but its value
      // is not urn:schemas-microsoft-com:asm.v1".
      sink_.Refuse(root.at, "<" + Shown(root.qname) + "> declares the default namespace " +
                                Quoted(*root.declaredDefault) + "; Windows takes only " +
                                std::string(kAsmV1) + " as the default namespace of the root");
      return;
    }
    const Attribute* version = root.Find("manifestVersion");
    if (!version)
      sink_.Refuse(root.at, "<assembly> has no manifestVersion (it must be 1.0)");
    else if (version->value != "1.0")
      sink_.Refuse(version->at, "manifestVersion " + Quoted(version->value) +
                                    " is not 1.0, the only version Windows takes");
    Children(root, Place::Assembly);
  }

 private:
  void Children(const Element& e, Place place) {
    for (const auto& child : e.children) Children(*child, Check(*child, place));
  }

  // An element of asm.v1 that Windows does not know under this parent: it refuses the manifest
  // ("not supported by this version of Windows"). Names are compared case by case, as Windows
  // does.
  bool Unknown(const Element& e, std::string_view parent,
               std::initializer_list<std::string_view> known) {
    if (e.ns != kAsmV1) return false;
    for (std::string_view k : known)
      if (e.local == k) return false;
    sink_.Refuse(e.at, "Windows does not know <" + Shown(e.qname) + "> as a child of <" +
                           std::string(parent) + "> (names are case-sensitive)");
    return true;
  }

  // Checks one element where it stands; returns the place of its children.
  Place Check(const Element& e, Place place) {
    const std::string_view l = e.local;
    switch (place) {
      case Place::Assembly:
        if (Unknown(e, "assembly",
                    {"assemblyIdentity", "noInherit", "noInheritable", "dependency", "file",
                     "description", "clrClass", "clrSurrogate", "comInterfaceExternalProxyStub",
                     "trustInfo", "application", "compatibility", "msix"}))
          return Place::Elsewhere;
        if (l == "assemblyIdentity" && IsAsm(e.ns)) Identity(e, false);
        // Windows XP knows no trustInfo in asm.v1 and refuses the manifest ("appears as a child
        // of element urn:schemas-microsoft-com:asm.v1^assembly"); later versions take it. Not a
        // refusal, as a program of today does start, but worth a word.
        if (l == "trustInfo" && e.ns == kAsmV1)
          sink_.Ignore(e.at,
                       "<trustInfo> has the namespace " + std::string(kAsmV1) +
                           ", which Windows XP refuses (the program does not start there); give "
                           "it " +
                           std::string(kAsmV3) + " as later versions of Windows read it");
        if (l == "dependency" && IsAsm(e.ns)) return Place::Dependency;
        if (l == "trustInfo" && (e.ns == kAsmV2 || e.ns == kAsmV3)) return Place::TrustInfo;
        if (l == "compatibility" && e.ns == kCompatibility) return Place::Compatibility;
        if (l == "application" && IsAsm(e.ns)) return Place::Application;
        if (e.ns == kAsmV1 && l == "file") {
          Unique(e, "file", e.Find("name"), true);
          return Place::File;
        }
        if (e.ns == kAsmV1 && l == "comInterfaceExternalProxyStub")
          Unique(e, "proxy interface", e.Find("iid"), true);
        return Place::Elsewhere;
      case Place::Dependency:
        if (Unknown(e, "dependency", {"dependentAssembly"})) return Place::Elsewhere;
        return l == "dependentAssembly" && IsAsm(e.ns) ? Place::DependentAssembly
                                                       : Place::Elsewhere;
      case Place::DependentAssembly:
        if (Unknown(e, "dependentAssembly", {"assemblyIdentity", "bindingRedirect"}))
          return Place::Elsewhere;
        if (l == "assemblyIdentity" && IsAsm(e.ns)) Identity(e, true);
        return Place::Elsewhere;
      case Place::TrustInfo:
        if (l == "requestedPrivileges" && IsAsm(e.ns) && ++privileges_ > 1)
          sink_.Refuse(e.at, "a second <requestedPrivileges>; Windows takes only one");
        if (l == "requestedExecutionLevel" && (e.ns == kAsmV2 || e.ns == kAsmV3)) ExecutionLevel(e);
        return Place::TrustInfo;
      case Place::Compatibility:
        return l == "application" && e.ns == kCompatibility ? Place::CompatibilityApplication
                                                            : Place::Elsewhere;
      case Place::CompatibilityApplication:
        if (l == "supportedOS" && e.ns == kCompatibility) SupportedOs(e);
        return Place::Elsewhere;
      case Place::Application:
        return l == "windowsSettings" && IsAsm(e.ns) ? Place::WindowsSettings : Place::Elsewhere;
      case Place::WindowsSettings:
        Setting(e);
        return Place::Elsewhere;
      case Place::File:
        if (e.ns == kWinRt && l == "activatableClass")
          Unique(e, "activatable class", e.Find("name"), false);
        if (e.ns != kAsmV1) return Place::Elsewhere;
        if (l == "comClass") Unique(e, "COM class", e.Find("clsid"), true);
        if (l == "typelib") Unique(e, "type library", e.Find("tlbid"), true);
        if (l == "comInterfaceProxyStub") Unique(e, "proxy interface", e.Find("iid"), true);
        if (l == "windowClass") UniqueText(e, "window class");
        return Place::Elsewhere;
      case Place::Elsewhere:
        break;
    }
    return Place::Elsewhere;
  }

  // The loader builds one table of each kind (DLLs by file name, COM classes by CLSID, ...) from
  // the manifest and refuses it when a key comes twice ("two or more components ... have files
  // by the same name"). File names and GUIDs are compared without regard to case, as Windows
  // compares them; a window class as written.
  void Unique(const Element& e, std::string_view kind, const Attribute* key, bool anyCase) {
    if (!key) return;
    const std::string_view trimmed = Trim(key->value);
    if (trimmed.empty()) return;
    std::string k(trimmed);
    if (anyCase) k = Lower(k);
    if (!seen_.emplace(std::string(kind), k).second)
      sink_.Refuse(e.at, "a second " + std::string(kind) + " " + Quoted(key->value) +
                             " in the manifest; Windows refuses one declared twice");
  }
  void UniqueText(const Element& e, std::string_view kind) {
    const std::string_view name = Trim(e.text);
    if (name.empty()) return;
    if (!seen_.emplace(std::string(kind), std::string(name)).second)
      sink_.Refuse(e.at, "a second " + std::string(kind) + " " + Quoted(name) +
                             " in the manifest; Windows refuses one declared twice");
  }

  static bool IsVersion(std::string_view v) {
    int parts = 0;
    for (;;) {
      std::size_t digits = 0;
      long value = 0;
      while (!v.empty() && v.front() >= '0' && v.front() <= '9') {
        if (++digits > 5) return false;
        value = value * 10 + (v.front() - '0');
        v.remove_prefix(1);
      }
      if (digits == 0 || value > 65535) return false;
      ++parts;
      if (v.empty()) return parts == 4;
      if (v.front() != '.' || parts == 4) return false;
      v.remove_prefix(1);
    }
  }

  // Whether a version IsVersion takes is 6.0.0.0 as the loader reads its numbers (06.0.0.00
  // too).
  static bool IsVersion600(std::string_view v) {
    std::array<long, 4> parts{};
    std::size_t part = 0;
    for (char c : v) {
      if (c == '.')
        ++part;
      else
        parts[part] = parts[part] * 10 + (c - '0');
    }
    return parts == std::array<long, 4>{6, 0, 0, 0};
  }

  static bool IsHex16(std::string_view v) {
    if (v.size() != 16) return false;
    for (char c : v)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        return false;
    return true;
  }

  void Identity(const Element& node, bool dependency) {
    static constexpr std::array<std::string_view, 6> kKnown = {
        "type", "name", "version", "processorArchitecture", "publicKeyToken", "language"};
    for (const Attribute& a : node.attributes) {
      const std::string_view name = a.local;
      // Attributes in a namespace are the identity's own extensions.
      if (!a.ns.empty()) continue;
      bool known = false;
      for (std::string_view k : kKnown) known = known || k == name;
      if (!known)
        sink_.Refuse(
            a.at, "Windows does not know the attribute " + Shown(name) + " on <assemblyIdentity>");
    }
    const Attribute* name = node.Find("name");
    if (!name || Trim(name->value).empty()) sink_.Refuse(node.at, "<assemblyIdentity> has no name");
    const Attribute* version = node.Find("version");
    if (!version)
      sink_.Refuse(node.at, "<assemblyIdentity> has no version (four numbers such as 1.0.0.0)");
    else if (!IsVersion(Trim(version->value)))
      sink_.Refuse(version->valueAt, "version " + Quoted(version->value) +
                                         " is not four numbers of at most 65535 separated by "
                                         "dots");
    if (const Attribute* type = node.Find("type"); type && Lower(Trim(type->value)) != "win32")
      sink_.Refuse(type->valueAt, "type " + Quoted(type->value) + " is not win32");
    if (const Attribute* arch = node.Find("processorArchitecture")) {
      const std::string v = Lower(Trim(arch->value));
      bool known = false;
      for (std::string_view k : {"x86", "amd64", "arm", "arm64", "ia64", "msil", "wow64", "*"})
        known = known || v == k;
      if (!known)
        sink_.Refuse(arch->valueAt, "processorArchitecture " + Quoted(arch->value) +
                                        " is none Windows knows (x86, amd64, arm, arm64, ia64, "
                                        "msil, wow64, *)");
    }
    const Attribute* token = node.Find("publicKeyToken");
    if (token && !IsHex16(Trim(token->value)))
      sink_.Refuse(token->valueAt,
                   "publicKeyToken " + Quoted(token->value) + " is not 16 hexadecimal digits");
    if (!dependency || !name || Lower(Trim(name->value)) != kCommonControls) return;
    // The common controls exist in one version only, signed with one key.
    if (version && IsVersion(Trim(version->value)) && !IsVersion600(Trim(version->value)))
      sink_.Refuse(version->valueAt,
                   "the common controls exist only in version 6.0.0.0, not " + version->value);
    if (!token)
      sink_.Refuse(node.at,
                   "the dependency on the common controls has no publicKeyToken (it "
                   "must be " +
                       std::string(kCommonControlsToken) + ")");
    else if (IsHex16(Trim(token->value)) && Lower(Trim(token->value)) != kCommonControlsToken)
      sink_.Refuse(token->valueAt, "publicKeyToken " + Quoted(token->value) +
                                       " is not the common controls' (" +
                                       std::string(kCommonControlsToken) + ")");
  }

  void ExecutionLevel(const Element& node) {
    if (++executionLevels_ > 1) {
      sink_.Refuse(node.at, "a second <requestedExecutionLevel>; Windows takes only one");
      return;
    }
    const Attribute* level = node.Find("level");
    if (!level) {
      sink_.Refuse(node.at,
                   "<requestedExecutionLevel> has no level (asInvoker, "
                   "highestAvailable or requireAdministrator)");
    } else {
      const std::string v = Lower(Trim(level->value));
      if (v != "asinvoker" && v != "highestavailable" && v != "requireadministrator")
        sink_.Refuse(level->valueAt, "level " + Quoted(level->value) +
                                         " is not asInvoker, highestAvailable or "
                                         "requireAdministrator");
    }
    if (const Attribute* ui = node.Find("uiAccess")) {
      const std::string v = Lower(Trim(ui->value));
      if (v != "true" && v != "false")
        sink_.Refuse(ui->valueAt, "uiAccess " + Quoted(ui->value) + " is not true or false");
    }
  }

  void SupportedOs(const Element& node) {
    const Attribute* id = node.Find("Id");
    if (!id) {
      sink_.Ignore(node.at, "<supportedOS> has no Id; Windows ignores it");
      return;
    }
    const std::string v = Lower(Trim(id->value));
    for (std::string_view known : kSupportedOs)
      if (v == known) return;
    sink_.Ignore(id->valueAt, "Windows does not know the supportedOS Id " + Quoted(id->value) +
                                  " and ignores it");
  }

  void Setting(const Element& e) {
    struct Known {
      std::string_view name;
      int year;
    };
    static constexpr std::array<Known, 10> kSettings = {{{"dpiAware", 2005},
                                                         {"disableTheming", 2005},
                                                         {"autoElevate", 2005},
                                                         {"printerDriverIsolation", 2011},
                                                         {"disableWindowFiltering", 2011},
                                                         {"dpiAwareness", 2016},
                                                         {"longPathAware", 2016},
                                                         {"gdiScaling", 2017},
                                                         {"activeCodePage", 2019},
                                                         {"heapType", 2020}}};
    const Known* known = nullptr;
    for (const Known& k : kSettings)
      if (k.name == e.local) known = &k;
    if (!known) return;
    const std::size_t at = e.at;
    const std::string name(e.local);
    if (e.ns != SettingsNs(known->year) && IsSettingsNs(e.ns)) {
      // The loader looks the setting up by namespace and name and refuses the manifest: "the
      // setting ...^activeCodePage is not registered".
      sink_.Refuse(at, "Windows has no setting <" + name + "> in the namespace " + Shown(e.ns) +
                           "; it is read only in " + SettingsNs(known->year));
      return;
    }
    if (e.ns != SettingsNs(known->year)) {
      sink_.Ignore(at, "Windows reads <" + name + "> only in the namespace " +
                           SettingsNs(known->year) + " and ignores it here");
      return;
    }
    const std::string text(Trim(e.text));
    const std::string v = Lower(text);
    auto ignore = [&](const std::string& what) {
      sink_.Ignore(at, name + " " + Quoted(text) + " " + what + "; Windows ignores it");
    };
    if (name == "dpiAware") {
      if (v != "true" && v != "false" && v != "true/pm" && v != "per monitor")
        ignore("is not true, false, true/pm or per monitor");
    } else if (name == "dpiAwareness") {
      std::string_view rest = v;
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = Trim(rest.substr(0, comma));
        if (item != "unaware" && item != "system" && item != "permonitor" && item != "permonitorv2")
          sink_.Ignore(at, "dpiAwareness " + Quoted(item) +
                               " is not unaware, system, permonitor or permonitorv2; Windows "
                               "skips it");
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else if (name == "activeCodePage") {
      if (text == "UTF-8" || text == "Legacy") return;
      if (v == "utf-8" || v == "legacy") {
        sink_.Ignore(at, "activeCodePage " + Quoted(text) + " is not " +
                             (v == "utf-8" ? "UTF-8" : "Legacy") +
                             ": Windows compares the value case by case and takes it for a "
                             "locale name");
        return;
      }
      bool localeShaped = !text.empty();
      for (char c : text)
        localeShaped = localeShaped && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '-' || c == '_');
      if (!localeShaped) ignore("is not UTF-8, Legacy or a locale name");
    } else if (name == "heapType") {
      if (v != "segmentheap") ignore("is not SegmentHeap");
    } else if (v != "true" && v != "false") {
      ignore("is not true or false");
    }
  }

  Sink& sink_;
  int executionLevels_ = 0;
  int privileges_ = 0;
  std::set<std::pair<std::string, std::string>> seen_;  // (kind, key) declared so far
};

}  // namespace

void CheckRules(const Element& root, Sink& sink) {
  Walker(sink).Run(root);
}

}  // namespace manifestcheck::detail
