// The evaluation passes of an MSBuild project: environment and reserved properties, then the
// project's properties and imports in document order, then its items.
#include "MsBuildEvaluator.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "projects/MsBuildCondition.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"

namespace projects::msbuild {

using rtl::TrimSpace;

namespace {

// A property's value as written: its text (CDATA included), whitespace kept as MSBuild keeps it.
std::string ValueText(const pugi::xml_node& element) {
  std::string text;
  for (const pugi::xml_node& part : element.children())
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
  return text;
}

// One file being evaluated: the root project or an import.
struct File {
  AnsiString name;  // full Windows path, folded
  std::string_view text;
  PropertyMap reserved;                            // MSBuildThisFile...
  AnsiString folder = rtl::ExtractFilePath(name);  // asked for by every condition
  const AnsiString& Folder() const { return folder; }
};

// Appends to a map filled in its own order: each entry costs one comparison with the last
// instead of a search from the root. (A name out of order is still placed right, only slower.)
void Append(PropertyMap& map, const char* name, std::string value) {
  map.emplace_hint(map.end(), name, std::move(value));
}

PropertyMap ThisFileProperties(const AnsiString& fileName) {
  const AnsiString folder = rtl::ExtractFilePath(fileName);
  const AnsiString name = rtl::ExtractFileName(fileName);
  const AnsiString ext = rtl::ExtractFileExt(name);
  const std::size_t root = folder.size() >= 3 && folder[1] == ':' ? 3 : 0;
  PropertyMap p;  // in the names' order
  Append(p, "MSBuildThisFile", rtl::AnsiToUtf8(name));
  Append(p, "MSBuildThisFileDirectory", rtl::AnsiToUtf8(folder));
  Append(p, "MSBuildThisFileDirectoryNoRoot", rtl::AnsiToUtf8(folder.substr(root)));
  Append(p, "MSBuildThisFileExtension", rtl::AnsiToUtf8(ext));
  Append(p, "MSBuildThisFileFullPath", rtl::AnsiToUtf8(fileName));
  Append(p, "MSBuildThisFileName", rtl::AnsiToUtf8(name.substr(0, name.size() - ext.size())));
  return p;
}

// Joins maps whose names do not overlap into one, moving their nodes over in order: a search
// for each entry would cost more than the merge. Were a name in more than one, the later map's
// value wins.
PropertyMap MergeInOrder(std::initializer_list<PropertyMap*> maps) {
  PropertyMap out;
  const NoCaseLess less;
  for (;;) {
    PropertyMap* next = nullptr;
    for (PropertyMap* map : maps) {
      if (map->empty()) continue;
      if (!next || !less(next->begin()->first, map->begin()->first)) next = map;
    }
    if (!next) return out;
    auto node = next->extract(next->begin());
    if (!out.empty() && !less(std::prev(out.end())->first, node.key()))
      out.erase(std::prev(out.end()));  // the same name from an earlier map
    out.insert(out.end(), std::move(node));
  }
}

// A condition as parsed, kept for the next project that writes the same text: the projects of
// a group mostly share their conditions. A text that does not parse is not kept (it throws
// each time). Bounded, so that a file of many distinct conditions cannot keep them all.
Condition ParsedCondition(std::string_view text) {
  constexpr std::size_t kMaxKept = 1024;
  thread_local std::map<std::string, Condition, std::less<>> parsed;
  if (auto it = parsed.find(text); it != parsed.end()) return it->second;
  Condition condition = Condition::Parse(text);
  if (parsed.size() >= kMaxKept) parsed.clear();
  parsed.emplace(std::string(text), condition);
  return condition;
}

// rtl::IsPathInside(path, folder) for a path already split: name by name, so that a
// double-byte character is never split where a byte looks like "\". `slot` keeps the last
// folder split in it: the projects of a group ask the same few folders for each import. The
// split depends on the code page (its lead bytes), so that is kept with it.
bool IsInside(const rtl::PathParts& path, const AnsiString& folder, std::size_t slot) {
  struct Kept {
    AnsiString folder;
    int codePage = 0;
    rtl::PathParts parts;
  };
  thread_local Kept kept[3];
  Kept& k = kept[slot % std::size(kept)];
  const int codePage = rtl::GetACP();
  if (k.codePage != codePage || k.folder != folder) {
    k.parts = rtl::SplitPath(folder);
    k.folder = folder;
    k.codePage = codePage;
  }
  const rtl::PathParts& f = k.parts;
  if (!rtl::SameFileName(f.root, path.root) || path.names.size() <= f.names.size()) return false;
  for (std::size_t i = 0; i < f.names.size(); ++i)
    if (!rtl::SameFileName(f.names[i], path.names[i])) return false;
  return true;
}

class Run {
 public:
  Run(const ProjectFileAccess* files, const ProjectEnvironment& environment)
      : files_(files), env_(EnvironmentProperties(environment)) {}

  Evaluation Project(std::string_view xml, const AnsiString& fileName, const char* what) {
    AnsiString name = rtl::NormalizePath(fileName);
    PropertyMap thisFile = ThisFileProperties(name);
    File root{std::move(name), xml, std::move(thisFile)};
    const pugi::xml_document doc = LoadXml(xml, root.name);
    const pugi::xml_node project = ProjectRoot(doc, root.name, what);
    SetReserved(root, project);
    rootFile_ = &root;
    stack_.push_back(root.name);
    Elements(root, project, 0);

    Evaluation result;
    for (const pugi::xml_node& group : itemGroups_) Items(root, group, result.items);
    // The reserved maps are done with: their nodes move over. A project never sets a reserved
    // name, so none is there already; were one, the reserved value would still win.
    result.properties =
        LayeredProperties(MergeInOrder({&props_, &reserved_, &root.reserved}), env_);
    if (warned_ > kMaxWarnings)
      warnings_.push_back(root.name + ": " + std::to_string(warned_ - kMaxWarnings) +
                          " more imports ignored");
    result.warnings = std::move(warnings_);
    return result;
  }

 private:
  // The environment's properties, for the environment this thread last evaluated with: a
  // group opens its projects one after another with the same one, and sorting its dozens of
  // names again for each project was much of a small project's evaluation. The table is
  // shared, not copied: each project's properties lie over it, and a project that outlives a
  // change of environment keeps the table it was evaluated with.
  static std::shared_ptr<const PropertyMap> EnvironmentProperties(
      const ProjectEnvironment& environment) {
    thread_local ProjectEnvironment seen;
    thread_local std::shared_ptr<const PropertyMap> properties;
    if (!properties || seen != environment) {
      properties = nullptr;  // until it is whole again
      auto table = std::make_shared<PropertyMap>();
      for (const auto& [name, value] : environment) {
        // The tool folders are taken from here into the reserved ones; the rest cannot be set.
        if (IsReserved(name) && !IsToolFolder(name)) continue;
        (*table)[name] = value;
      }
      // The reserved properties that are the same for every project evaluated with this
      // environment are kept in its table, under their own spelling, rather than in each
      // project's; a project cannot set them, so nothing of its own hides them. The build
      // tools' folders: where the environment puts them, else on drive C:.
      auto reserve = [&](const char* name, std::string fallback) {
        if (auto it = table->find(name); it != table->end()) {
          fallback = std::move(it->second);
          table->erase(it);
        }
        return table->emplace(name, std::move(fallback)).first->second;
      };
      const std::string bin =
          reserve("MSBuildBinPath", "C:\\WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727");
      reserve("MSBuildToolsPath", bin);
      const std::string extensions = reserve("MSBuildExtensionsPath", "C:\\Program Files\\MSBuild");
      reserve("MSBuildExtensionsPath32", extensions);
      reserve("MSBuildToolsVersion", "2.0");
      seen = environment;
      properties = std::move(table);
    }
    return properties;
  }

  static bool IsToolFolder(std::string_view name) {
    for (const char* folder :
         {"MSBuildBinPath", "MSBuildToolsPath", "MSBuildExtensionsPath", "MSBuildExtensionsPath32"})
      if (rtl::SameText(name, folder)) return true;
    return false;
  }

  static bool IsReserved(std::string_view name) {
    // Every reserved name starts so; the environment's names (dozens, for every project
    // opened) mostly do not, and are let through without comparing them with each one.
    if (name.size() < 7 || !rtl::SameText(name.substr(0, 7), "MSBuild")) return false;
    static const char* const names[] = {"MSBuildProjectDirectory",
                                        "MSBuildProjectDirectoryNoRoot",
                                        "MSBuildProjectFile",
                                        "MSBuildProjectExtension",
                                        "MSBuildProjectFullPath",
                                        "MSBuildProjectName",
                                        "MSBuildProjectDefaultTargets",
                                        "MSBuildThisFile",
                                        "MSBuildThisFileDirectory",
                                        "MSBuildThisFileDirectoryNoRoot",
                                        "MSBuildThisFileExtension",
                                        "MSBuildThisFileFullPath",
                                        "MSBuildThisFileName",
                                        "MSBuildToolsVersion",
                                        "MSBuildBinPath",
                                        "MSBuildToolsPath",
                                        "MSBuildExtensionsPath",
                                        "MSBuildExtensionsPath32"};
    for (const char* reserved : names)
      if (rtl::SameText(name, reserved)) return true;
    return false;
  }

  void SetReserved(const File& root, const pugi::xml_node& project) {
    const PropertyMap& own = root.reserved;
    // The directory has no trailing separator; its "ThisFile" sibling has one.
    const AnsiString dir = rtl::ExtractFileDir(root.name);
    // In the names' order, so that each is appended rather than searched for.
    PropertyMap& r = reserved_;
    Append(r, "MSBuildProjectDefaultTargets", project.attribute("DefaultTargets").value());
    Append(r, "MSBuildProjectDirectory", rtl::AnsiToUtf8(dir));
    Append(r, "MSBuildProjectDirectoryNoRoot",
           rtl::AnsiToUtf8(dir.size() >= 3 && dir[1] == ':' ? dir.substr(3) : dir));
    Append(r, "MSBuildProjectExtension", own.at("MSBuildThisFileExtension"));
    Append(r, "MSBuildProjectFile", own.at("MSBuildThisFile"));
    Append(r, "MSBuildProjectFullPath", own.at("MSBuildThisFileFullPath"));
    Append(r, "MSBuildProjectName", own.at("MSBuildThisFileName"));
  }

  const std::string* Lookup(const File& file, std::string_view name) const {
    // Every reserved name starts with "MSBuild"; the others need not be looked for there.
    if (name.size() >= 7 && rtl::SameText(name.substr(0, 7), "MSBuild")) {
      if (auto it = file.reserved.find(name); it != file.reserved.end()) return &it->second;
      if (auto it = reserved_.find(name); it != reserved_.end()) return &it->second;
    }
    if (auto it = props_.find(name); it != props_.end()) return &it->second;
    if (auto it = env_->find(name); it != env_->end()) return &it->second;
    return nullptr;
  }

  // Relative paths in Exists() are taken from `folder`.
  ConditionScope Scope(const File& file, const AnsiString& folder) const {
    ConditionScope scope;
    scope.property = [this, &file](std::string_view name) { return Lookup(file, name); };
    scope.exists = [this, &folder](std::string_view path) {
      return files_ && files_->Exists(rtl::ResolvePath(folder, rtl::Utf8ToAnsi(path)));
    };
    scope.budget = &budget_;
    return scope;
  }

  // Warnings are named one by one up to a bound, then counted: each place costs a count of the
  // file's lines, and a hostile file may hold a great many.
  static constexpr int kMaxWarnings = 20;
  void Warn(const File& file, const pugi::xml_node& element, const std::string& what) {
    if (++warned_ <= kMaxWarnings)
      warnings_.push_back(Where(file, element).ToString() + ": " + what);
  }

  Place Where(const File& file, const pugi::xml_node& node) const {
    std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return {file.name};
    // An element's offset is that of its name; the place shown is its "<".
    if (offset > 0 && static_cast<std::size_t>(offset) <= file.text.size() &&
        file.text[offset - 1] == '<')
      --offset;
    return Locate(file.name, file.text, static_cast<std::size_t>(offset));
  }

  // The element's condition, parsed and evaluated; a fault names the place and the condition.
  bool Holds(const File& file, const pugi::xml_node& element, bool fromFileFolder = false) const {
    const pugi::xml_attribute attr = element.attribute("Condition");
    if (!attr) return true;
    const std::string_view text = attr.value();
    try {
      const Condition condition = ParsedCondition(text);
      const AnsiString& folder = fromFileFolder ? file.Folder() : rootFile_->Folder();
      return condition.Evaluate(Scope(file, folder));
    } catch (const ConditionError& e) {
      throw Error(Where(file, element),
                  "bad condition \"" + rtl::Utf8ToAnsi(text) + "\": " + e.what());
    }
  }

  // `what()` names the value in a fault ("the property X"); it is asked only then, as most
  // values expand without one.
  template <class What>
  std::string Expand(const File& file, std::string_view text, const pugi::xml_node& element,
                     const What& what) const {
    try {
      return ExpandProperties(text, Scope(file, rootFile_->Folder()));
    } catch (const ExpansionBudgetExceeded& e) {
      throw Error(Where(file, element), std::string(e.what()) + " (at " + what() + ")");
    } catch (const ConditionError& e) {
      throw Error(Where(file, element), what() + " " + e.what());
    }
  }

  // The children of <Project> (or of a chosen <When>) in document order.
  void Elements(const File& file, const pugi::xml_node& parent, int depth) {
    const bool isRoot = &file == rootFile_;
    for (const pugi::xml_node& element : parent.children()) {
      if (element.type() != pugi::node_element) continue;
      const std::string_view kind = element.name();
      if (kind == "PropertyGroup") {
        if (!Holds(file, element)) continue;
        for (const pugi::xml_node& property : element.children()) {
          if (property.type() != pugi::node_element || !Holds(file, property)) continue;
          Set(file, property);
        }
      } else if (kind == "ItemGroup") {
        if (isRoot) itemGroups_.push_back(element);
      } else if (kind == "Import") {
        Import(file, element, depth);
      } else if (kind == "ImportGroup") {
        if (!Holds(file, element, true)) continue;
        for (const pugi::xml_node& import : element.children("Import")) Import(file, import, depth);
      } else if (kind == "Choose") {
        Choose(file, element, depth);
      }
    }
  }

  void Set(const File& file, const pugi::xml_node& property) {
    const std::string name = property.name();
    if (IsReserved(name)) {
      throw Error(Where(file, property),
                  "the property " + rtl::Utf8ToAnsi(name) + " is reserved and cannot be set");
    }
    props_[name] = Expand(file, ValueText(property), property,
                          [&] { return "the property " + rtl::Utf8ToAnsi(name); });
  }

  void Choose(const File& file, const pugi::xml_node& choose, int depth) {
    // Each level is a call; a bound keeps a hostile file from exhausting the stack.
    if (++chooseDepth_ > kMaxChooseDepth) {
      throw Error(Where(file, choose),
                  "Choose nested more than " + std::to_string(kMaxChooseDepth) + " deep");
    }
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{chooseDepth_};
    for (const pugi::xml_node& branch : choose.children()) {
      if (branch.type() != pugi::node_element) continue;
      const std::string_view kind = branch.name();
      if (kind == "When" && !Holds(file, branch)) continue;
      if (kind != "When" && kind != "Otherwise") continue;
      Elements(file, branch, depth);
      return;
    }
  }

  void Import(const File& file, const pugi::xml_node& element, int depth) {
    if (!Holds(file, element, true)) return;
    const std::string written = element.attribute("Project").value();
    const std::string path(TrimSpace(Unescape(
        Expand(file, written, element, [] { return std::string("the Import's Project"); }))));
    if (path.empty()) {
      throw Error(Where(file, element),
                  "an Import names no project (Project=\"" + rtl::Utf8ToAnsi(written) + "\")");
    }
    const AnsiString full = rtl::ResolvePath(file.Folder(), rtl::Utf8ToAnsi(path));
    // The IDE's own targets and the build tools' files: known, and not read. The import's
    // path is split once for the three folders.
    const rtl::PathParts parts = rtl::SplitPath(full);
    std::size_t slot = 0;
    for (const char* folder : {"BDS", "MSBuildBinPath", "MSBuildToolsPath"}) {
      const std::string* value = Lookup(file, folder);
      if (value && !TrimSpace(*value).empty() && IsInside(parts, rtl::Utf8ToAnsi(*value), slot))
        return;
      ++slot;
    }
    if (path.find_first_of("*?") != std::string::npos) {
      // MSBuild would import every match; the IDE has no use for such imports.
      Warn(file, element, full + ": imports by wildcard are not followed; the import is ignored");
      return;
    }
    // The root's own key is made at the first import followed: most projects import only
    // the IDE's targets, and never need it.
    if (seen_.empty()) seen_.insert(rtl::PathKey(rootFile_->name));
    const AnsiString key = rtl::PathKey(full);
    if (seen_.count(key)) {
      bool cycle = false;
      for (const AnsiString& open : stack_) cycle = cycle || rtl::PathKey(open) == key;
      Warn(file, element,
           full +
               (cycle ? " imports itself, directly or indirectly" : " is imported more than once") +
               "; the import is ignored");
      return;
    }
    if (depth + 1 > kMaxImportDepth) {
      throw Error(Where(file, element), "imports nested more than " +
                                            std::to_string(kMaxImportDepth) + " deep at " + full);
    }
    if (!files_ || !files_->Exists(full))
      throw Error(Where(file, element), "imported project " + full + " not found");
    std::string why;
    const std::optional<std::string> content = files_->Read(full, &why);
    if (!content) {
      throw Error(Where(file, element),
                  "imported project " + full + " cannot be read (" + why + ")");
    }
    const AnsiString name = rtl::NormalizePath(full);
    File imported{name, *content, ThisFileProperties(name)};
    pugi::xml_document doc;
    pugi::xml_node root;
    try {
      doc = LoadXml(*content, name);
      root = ProjectRoot(doc, name, "project file to import");
    } catch (const Error& e) {
      throw Error(e.Where(), e.What() + " (imported by " + file.name + ")");
    }
    seen_.insert(key);
    stack_.push_back(name);
    Elements(imported, root, depth + 1);
    stack_.pop_back();
  }

  void Items(const File& file, const pugi::xml_node& group, std::vector<Item>& items) const {
    if (!Holds(file, group)) return;
    for (const pugi::xml_node& element : group.children()) {
      if (element.type() != pugi::node_element || !Holds(file, element)) continue;
      const std::string include = Expand(file, element.attribute("Include").value(), element, [&] {
        return "the " + rtl::Utf8ToAnsi(element.name()) + "'s Include";
      });
      const std::string form(
          TrimSpace(Unescape(Expand(file, ValueText(element.child("Form")), element, [&] {
            return "the " + rtl::Utf8ToAnsi(element.name()) + "'s Form";
          }))));
      std::string_view rest = include;
      while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view part = TrimSpace(rest.substr(0, semi));
        if (!part.empty()) items.push_back({element.name(), Unescape(part), form});
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
      }
    }
  }

  const ProjectFileAccess* files_;
  std::shared_ptr<const PropertyMap> env_;  // the environment's, below the project's
  PropertyMap props_;                       // what the project sets
  PropertyMap reserved_;                    // MSBuildProject... and the tool folders: read-only
  const File* rootFile_ = nullptr;
  std::set<AnsiString> seen_;      // files evaluated so far, as PathKey
  std::vector<AnsiString> stack_;  // the import chain being evaluated
  std::vector<pugi::xml_node> itemGroups_;
  std::vector<std::string> warnings_;
  int warned_ = 0;
  int chooseDepth_ = 0;
  mutable std::size_t budget_ = kMaxExpandedTotal;  // what expansions may still produce
};

}  // namespace

Evaluation Evaluate(std::string_view xml, const AnsiString& fileName,
                    const ProjectFileAccess* files, const ProjectEnvironment& environment,
                    const char* what) {
  return Run(files, environment).Project(xml, fileName, what);
}

Place Locate(const AnsiString& fileName, std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t i = start; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;  // UTF-8 continuation bytes belong to the character before
    }
  }
  return {fileName, line, column};
}

pugi::xml_document LoadXml(std::string_view xml, const AnsiString& fileName) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
  if (!result) {
    const std::size_t offset = result.offset < 0 ? 0 : static_cast<std::size_t>(result.offset);
    throw Error(Locate(fileName, xml, offset), std::string("XML error: ") + result.description());
  }
  return doc;
}

pugi::xml_node ProjectRoot(const pugi::xml_document& doc, const AnsiString& fileName,
                           const char* what) {
  const pugi::xml_node root = doc.document_element();
  if (!root) throw Error({fileName}, std::string("not a ") + what + " (no root element)");
  if (std::string_view(root.name()) != "Project") {
    throw Error({fileName}, std::string("not a ") + what + " (root element <" +
                                rtl::Utf8ToAnsi(root.name()) + "> instead of <Project>)");
  }
  return root;
}

}  // namespace projects::msbuild
