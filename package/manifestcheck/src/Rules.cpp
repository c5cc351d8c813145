// The side-by-side loader's rules over the parsed manifest. The parser knows nothing of
// namespaces, so prefixes are resolved here, scope by scope. Where Windows' reach is unsure the
// rule stays quiet: a false alarm over a manifest that works is worse than none.
#include <pugixml.hpp>

#include <array>
#include <optional>
#include <unordered_map>

#include "Internal.h"

namespace manifestcheck::detail {

namespace {

constexpr std::string_view kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr std::string_view kAsmV2 = "urn:schemas-microsoft-com:asm.v2";
constexpr std::string_view kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
constexpr std::string_view kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kCommonControls = "microsoft.windows.common-controls";
constexpr std::string_view kCommonControlsToken = "6595b64144ccf1df";

// Windows Vista, 7, 8, 8.1, and 10 and 11 (which share one).
constexpr std::array<std::string_view, 5> kSupportedOs = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

std::string SettingsNs(int year) {
  return "http://schemas.microsoft.com/SMI/" + std::to_string(year) + "/WindowsSettings";
}

bool IsAsm(std::string_view ns) {
  return ns == kAsmV1 || ns == kAsmV2 || ns == kAsmV3;
}

std::string Quoted(std::string_view s) {
  return "\"" + Shown(s) + "\"";
}

// The namespaces an element declares; a lookup walks out through the enclosing elements.
struct Scope {
  const Scope* parent = nullptr;
  std::unordered_map<std::string_view, std::string> bindings;
  std::optional<std::string> defaultNs;

  const std::string* Find(std::string_view prefix) const {
    for (const Scope* s = this; s; s = s->parent) {
      if (prefix.empty()) {
        if (s->defaultNs) return &*s->defaultNs;
        continue;
      }
      if (const auto it = s->bindings.find(prefix); it != s->bindings.end()) return &it->second;
    }
    return nullptr;
  }
};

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
  Elsewhere,
};

struct Element {
  pugi::xml_node node;
  std::string ns;
  std::string_view local;
};

class Walker {
 public:
  Walker(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

  void Run(pugi::xml_node root) {
    base_ = root.name() - root.offset_debug();
    Scope scope;
    std::optional<Element> e = Resolve(root, scope, nullptr);
    if (!e) return;
    if (e->local != "assembly" || e->ns != kAsmV1) {
      sink_.Refuse(At(root), "the root element is <" + Shown(root.name()) + "> in the namespace " +
                                 Quoted(e->ns) +
                                 "; Windows takes only <assembly> in the namespace " +
                                 std::string(kAsmV1));
      return;
    }
    const pugi::xml_attribute version = root.attribute("manifestVersion");
    if (!version)
      sink_.Refuse(At(root), "<assembly> has no manifestVersion (it must be 1.0)");
    else if (Value(version) != "1.0")
      sink_.Refuse(At(version), "manifestVersion " + Quoted(Value(version)) +
                                    " is not 1.0, the only version Windows takes");
    Children(root, scope, Place::Assembly);
  }

 private:
  std::size_t At(const char* p) const {
    if (p < base_ || p > base_ + text_.size()) return 0;
    return static_cast<std::size_t>(p - base_);
  }
  std::size_t At(pugi::xml_node n) const {
    const std::ptrdiff_t off = n.offset_debug();
    // offset_debug names the element's name; the fault points at its "<".
    return off > 0 ? static_cast<std::size_t>(off - 1) : 0;
  }
  std::size_t At(pugi::xml_attribute a) const { return At(a.name()); }
  std::size_t ValueAt(pugi::xml_attribute a) const { return At(a.value()); }

  static std::string Decoded(std::string_view raw) {
    std::string out;
    std::size_t bad = 0;
    if (!DecodeReferences(raw, out, bad)) return std::string(raw);
    return out;
  }
  static std::string Value(pugi::xml_attribute a) { return Decoded(a.value()); }
  static std::string TextOf(pugi::xml_node n) {
    std::string raw;
    for (pugi::xml_node c : n.children())
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) raw += c.value();
    return Decoded(raw);
  }

  // Declares the element's namespaces into scope and resolves its name and its attributes'
  // prefixes; nullopt (reported) when a prefix is not declared.
  std::optional<Element> Resolve(pugi::xml_node node, Scope& scope, const Scope* parent) {
    scope.parent = parent;
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      if (name == "xmlns")
        scope.defaultNs = Decoded(a.value());
      else if (name.starts_with("xmlns:"))
        scope.bindings.emplace(name.substr(6), Decoded(a.value()));
    }
    auto uriOf = [&](std::string_view prefix) -> std::optional<std::string> {
      if (prefix == "xml") return std::string(kXmlNs);
      if (const std::string* uri = scope.Find(prefix)) return *uri;
      if (prefix.empty()) return std::string();
      return std::nullopt;
    };
    const std::string_view qname = node.name();
    const std::size_t colon = qname.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : qname.substr(0, colon);
    const std::optional<std::string> ns = uriOf(prefix);
    if (!ns) {
      sink_.Refuse(At(node), "not well-formed XML: the prefix " + Shown(prefix) + " of <" +
                                 Shown(qname) + "> is not declared");
      return std::nullopt;
    }
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      const std::size_t c = name.find(':');
      if (c == std::string_view::npos || name.starts_with("xmlns:")) continue;
      if (!uriOf(name.substr(0, c))) {
        sink_.Refuse(At(a), "not well-formed XML: the prefix " + Shown(name.substr(0, c)) +
                                " of the attribute " + Shown(name) + " is not declared");
        return std::nullopt;
      }
    }
    return Element{node, *ns, colon == std::string_view::npos ? qname : qname.substr(colon + 1)};
  }

  void Children(pugi::xml_node node, const Scope& scope, Place place) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      Scope inner;
      std::optional<Element> e = Resolve(child, inner, &scope);
      if (!e) continue;
      const Place next = Check(*e, place);
      Children(child, inner, next);
    }
  }

  // Checks one element where it stands; returns the place of its children.
  Place Check(const Element& e, Place place) {
    const std::string_view l = e.local;
    switch (place) {
      case Place::Assembly:
        if (l == "assemblyIdentity" && IsAsm(e.ns)) Identity(e.node, false);
        if (l == "dependency" && IsAsm(e.ns)) return Place::Dependency;
        if (l == "trustInfo" && (e.ns == kAsmV2 || e.ns == kAsmV3)) return Place::TrustInfo;
        if (l == "compatibility" && e.ns == kCompatibility) return Place::Compatibility;
        if (l == "application" && IsAsm(e.ns)) return Place::Application;
        return Place::Elsewhere;
      case Place::Dependency:
        return l == "dependentAssembly" && IsAsm(e.ns) ? Place::DependentAssembly
                                                       : Place::Elsewhere;
      case Place::DependentAssembly:
        if (l == "assemblyIdentity" && IsAsm(e.ns)) Identity(e.node, true);
        return Place::Elsewhere;
      case Place::TrustInfo:
        if (l == "requestedExecutionLevel" && (e.ns == kAsmV2 || e.ns == kAsmV3))
          ExecutionLevel(e.node);
        return Place::TrustInfo;
      case Place::Compatibility:
        return l == "application" && e.ns == kCompatibility ? Place::CompatibilityApplication
                                                            : Place::Elsewhere;
      case Place::CompatibilityApplication:
        if (l == "supportedOS" && e.ns == kCompatibility) SupportedOs(e.node);
        return Place::Elsewhere;
      case Place::Application:
        return l == "windowsSettings" && IsAsm(e.ns) ? Place::WindowsSettings : Place::Elsewhere;
      case Place::WindowsSettings:
        Setting(e);
        return Place::Elsewhere;
      case Place::Elsewhere:
        break;
    }
    return Place::Elsewhere;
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

  static bool IsHex16(std::string_view v) {
    if (v.size() != 16) return false;
    for (char c : v)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        return false;
    return true;
  }

  void Identity(pugi::xml_node node, bool dependency) {
    static constexpr std::array<std::string_view, 6> kKnown = {
        "type", "name", "version", "processorArchitecture", "publicKeyToken", "language"};
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      // Prefixed attributes are the identity's own extensions, and namespace declarations are
      // no attributes at all.
      if (name.find(':') != std::string_view::npos || name == "xmlns") continue;
      bool known = false;
      for (std::string_view k : kKnown) known = known || k == name;
      if (!known)
        sink_.Refuse(
            At(a), "Windows does not know the attribute " + Shown(name) + " on <assemblyIdentity>");
    }
    const pugi::xml_attribute name = node.attribute("name");
    if (!name || Trim(Value(name)).empty())
      sink_.Refuse(At(node), "<assemblyIdentity> has no name");
    const pugi::xml_attribute version = node.attribute("version");
    if (!version)
      sink_.Refuse(At(node), "<assemblyIdentity> has no version (four numbers such as 1.0.0.0)");
    else if (!IsVersion(Trim(Value(version))))
      sink_.Refuse(ValueAt(version), "version " + Quoted(Value(version)) +
                                         " is not four numbers of at most 65535 separated by "
                                         "dots");
    if (const pugi::xml_attribute type = node.attribute("type");
        type && Lower(Trim(Value(type))) != "win32")
      sink_.Refuse(ValueAt(type), "type " + Quoted(Value(type)) + " is not win32");
    if (const pugi::xml_attribute arch = node.attribute("processorArchitecture")) {
      const std::string v = Lower(Trim(Value(arch)));
      bool known = false;
      for (std::string_view k : {"x86", "amd64", "arm", "arm64", "ia64", "msil", "*"})
        known = known || v == k;
      if (!known)
        sink_.Refuse(ValueAt(arch), "processorArchitecture " + Quoted(Value(arch)) +
                                        " is none Windows knows (x86, amd64, arm, arm64, ia64, "
                                        "msil, *)");
    }
    const pugi::xml_attribute token = node.attribute("publicKeyToken");
    if (token && !IsHex16(Trim(Value(token))))
      sink_.Refuse(ValueAt(token),
                   "publicKeyToken " + Quoted(Value(token)) + " is not 16 hexadecimal digits");
    if (!dependency || !name || Lower(Trim(Value(name))) != kCommonControls) return;
    // The common controls exist in one version only, signed with one key.
    if (version && IsVersion(Trim(Value(version))) && Trim(Value(version)) != "6.0.0.0")
      sink_.Refuse(ValueAt(version),
                   "the common controls exist only in version 6.0.0.0, not " + Value(version));
    if (!token)
      sink_.Refuse(At(node),
                   "the dependency on the common controls has no publicKeyToken (it "
                   "must be " +
                       std::string(kCommonControlsToken) + ")");
    else if (IsHex16(Trim(Value(token))) && Lower(Trim(Value(token))) != kCommonControlsToken)
      sink_.Refuse(ValueAt(token), "publicKeyToken " + Quoted(Value(token)) +
                                       " is not the common controls' (" +
                                       std::string(kCommonControlsToken) + ")");
  }

  void ExecutionLevel(pugi::xml_node node) {
    if (++executionLevels_ > 1) {
      sink_.Refuse(At(node), "a second <requestedExecutionLevel>; Windows takes only one");
      return;
    }
    const pugi::xml_attribute level = node.attribute("level");
    if (!level) {
      sink_.Refuse(At(node),
                   "<requestedExecutionLevel> has no level (asInvoker, "
                   "highestAvailable or requireAdministrator)");
    } else {
      const std::string v = Lower(Trim(Value(level)));
      if (v != "asinvoker" && v != "highestavailable" && v != "requireadministrator")
        sink_.Refuse(ValueAt(level), "level " + Quoted(Value(level)) +
                                         " is not asInvoker, highestAvailable or "
                                         "requireAdministrator");
    }
    if (const pugi::xml_attribute ui = node.attribute("uiAccess")) {
      const std::string v = Lower(Trim(Value(ui)));
      if (v != "true" && v != "false")
        sink_.Refuse(ValueAt(ui), "uiAccess " + Quoted(Value(ui)) + " is not true or false");
    }
  }

  void SupportedOs(pugi::xml_node node) {
    const pugi::xml_attribute id = node.attribute("Id");
    if (!id) {
      sink_.Ignore(At(node), "<supportedOS> has no Id; Windows ignores it");
      return;
    }
    const std::string v = Lower(Trim(Value(id)));
    for (std::string_view known : kSupportedOs)
      if (v == known) return;
    sink_.Ignore(ValueAt(id), "Windows does not know the supportedOS Id " + Quoted(Value(id)) +
                                  " and ignores it");
  }

  void Setting(const Element& e) {
    struct Known {
      std::string_view name;
      int year;
    };
    static constexpr std::array<Known, 9> kSettings = {{{"dpiAware", 2005},
                                                        {"disableTheming", 2005},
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
    const std::size_t at = At(e.node);
    const std::string name(e.local);
    if (e.ns != SettingsNs(known->year)) {
      sink_.Ignore(at, "Windows reads <" + name + "> only in the namespace " +
                           SettingsNs(known->year) + " and ignores it here");
      return;
    }
    const std::string text(Trim(TextOf(e.node)));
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

  std::string_view text_;
  Sink& sink_;
  const char* base_ = nullptr;
  int executionLevels_ = 0;
};

std::string Sentence(const char* description) {
  std::string s = description;
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

void CheckRules(std::string_view utf8, Sink& sink) {
  pugi::xml_document doc;
  const unsigned flags = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_declaration |
                         pugi::parse_pi | pugi::parse_comments | pugi::parse_doctype;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(utf8.data(), utf8.size(), flags, pugi::encoding_utf8);
  if (!parsed) {
    sink.Refuse(static_cast<std::size_t>(parsed.offset),
                "not well-formed XML: " + Sentence(parsed.description()));
    return;
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) return;
  Walker(utf8, sink).Run(root);
}

}  // namespace manifestcheck::detail
