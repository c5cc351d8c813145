#include "ManifestInForce.h"

#include <exception>
#include <set>
#include <vector>

#include "FileSource.h"
#include "ManifestEncoding.h"
#include "MessageIds.h"
#include "PackageModule.h"
#include "ToolsAPI.h"
#include "readers/PeReader.h"
#include "readers/ResReader.h"
#include "readers/ResourceDirectives.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/WindowsPath.h"
#include "uManifestForm.h"
#include "uProjectResource.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {

constexpr std::uint16_t kManifestType = readers::kManifestType;
constexpr std::uint16_t kManifestId = 1;
constexpr const char* kOutOfPlayName = "2";
// A main source or a resource script larger than this is no text anybody writes by hand.
constexpr std::size_t kMaxSourceSize = 8u << 20;

void AddMessage(const AnsiString& line) {
  if (const IPtr<IOTAMessageServices> messages =
          rtl::Query<IOTAMessageServices>(BorlandIDEServices()))
    messages->AddTitleMessage(line);
}

AnsiString TargetName(const IPtr<IOTAProject>& project) {
  return project->GetProjectOptions()->GetTargetName();
}

// The reason the last failed read gave, without a trailing stop (the messages add their own).
AnsiString ReadFailure() {
  std::string why = win::LastErrorMessage();
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  return why.empty() ? AnsiString("it could not be read") : AnsiString(why);
}

std::optional<std::string> ReadText(const AnsiString& file, AnsiString& why) {
  const auto bytes = win::ReadFile(file, kMaxSourceSize);
  if (!bytes) {
    why = ReadFailure();
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// The entry of the project's resource file that holds its manifest: named 1, else "2".
IPtr<IOTAResourceEntry> ProjectManifestEntry(const IPtr<IOTAProjectResource>& resource,
                                             TManifestInForce::TSource& source) {
  const TOTAResourceId type = TOTAResourceId::FromInt(kManifestType);
  if (IPtr<IOTAResourceEntry> entry =
          resource->FindEntry(type, TOTAResourceId::FromInt(kManifestId))) {
    source = TManifestInForce::Embedded;
    return entry;
  }
  if (IPtr<IOTAResourceEntry> entry =
          resource->FindEntry(type, TOTAResourceId::FromName(kOutOfPlayName))) {
    source = TManifestInForce::OutOfPlay;
    return entry;
  }
  return {};
}

bool HasEmbeddedManifest() {
  const IPtr<IOTAProjectResource> resource = GetProjectResource();
  if (!resource) return false;
  return static_cast<bool>(resource->FindEntry(TOTAResourceId::FromInt(kManifestType),
                                               TOTAResourceId::FromInt(kManifestId)));
}

}  // namespace

TManifestInForce FindManifestInForce(bool withData) {
  TManifestInForce found;
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) return found;
  const AnsiString file = TargetName(project) + AnsiString(kManifestSuffix);
  if (win::FileExists(file)) {
    found.source = TManifestInForce::File;
    found.fileName = file;
    if (withData) {
      if (const auto bytes = win::ReadFile(file, readers::kMaxManifestSize))
        found.bytes.assign(bytes->begin(), bytes->end());
      else
        found.error = ReadFailure();
    }
    return found;
  }
  const IPtr<IOTAProjectResource> resource = GetProjectResource();
  if (!resource) return found;
  TManifestInForce::TSource source = TManifestInForce::None;
  const IPtr<IOTAResourceEntry> entry = ProjectManifestEntry(resource, source);
  if (!entry) return found;
  found.source = source;
  found.fileName = resource->GetFileName();
  if (withData) {
    if (entry->GetDataSize() > readers::kMaxManifestSize)
      found.error = "its manifest is " + std::to_string(entry->GetDataSize()) +
                    " bytes long, more than the editor takes";
    else
      found.bytes = entry->GetData();
  }
  return found;
}

bool LoadManifestInForce(vcl::TMemo& editor) {
  // A failing call into the IDE goes to the modal loop, which reports it as the IDE does.
  const TManifestInForce found = FindManifestInForce(true);
  if (found.source == TManifestInForce::None) return false;
  if (!found.error.empty()) {
    ShowMessageBox(
        rtl::Format(LoadMessage(IDS_MSGINFORCEUNREADABLE), {found.fileName, found.error}),
        vcl::mtError);
    return false;
  }
  const TManifestText decoded = DecodeManifest(found.bytes);
  AnsiString refusal;
  switch (decoded.outcome) {
    case TManifestText::Decoded:
      break;
    case TManifestText::UnknownEncoding:
      refusal =
          rtl::Format(LoadMessage(IDS_MSGINFORCEUNKNOWNENCODING), {found.fileName, decoded.name});
      break;
    case TManifestText::NotInEncoding:
      refusal = rtl::Format(LoadMessage(IDS_MSGINFORCENOTINENCODING),
                            {found.fileName, decoded.line,
                             decoded.name.empty() ? AnsiString("UTF-8") : decoded.name});
      break;
    case TManifestText::CharacterMissing:
      refusal = rtl::Format(LoadMessage(IDS_MSGINFORCELACKSCHARACTER),
                            {found.fileName, decoded.line, decoded.why});
      break;
  }
  if (!refusal.empty()) {
    ShowMessageBox(refusal, vcl::mtError);
    return false;
  }
  LoadTemplate(editor, decoded.text);
  return true;
}

void LoadTemplate(vcl::TMemo& editor, const AnsiString& text) {
  editor.SelectAll();
  editor.SetSelText(text);
  editor.SetSelStart(0);
}

void ReportManifestInForce() {
  TManifestInForce found;
  try {
    found = FindManifestInForce(false);
  } catch (const vcl::EInputExhausted&) {
    throw;
  } catch (const std::exception& e) {
    // The dialog opens all the same: what the messages would say is only unknown.
    AddMessage(rtl::Format(LoadMessage(IDS_MSGNOTREADFORMANIFEST), {"The project", e.what()}));
    return;
  }
  // Windows takes an embedded manifest over the file beside the program.
  if (found.source == TManifestInForce::File && HasEmbeddedManifest()) {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGINFORCEEMBEDDEDOVERFILE),
                           {GetProjectResource()->GetFileName(), found.fileName}));
  } else if (found.source == TManifestInForce::File) {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGINFORCEFILE), {found.fileName}));
  } else if (found.source == TManifestInForce::Embedded) {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGINFORCEEMBEDDED), {found.fileName}));
  }
  // An entry named "2" is out of play: no manifest is in force.
}

namespace {

// The main source among the project's files (.dpr, .dpk), or "".
AnsiString MainSource(const IPtr<IOTAProject>& project) {
  const int count = project->GetModuleFileCount();
  for (int i = 0; i < count; ++i) {
    const AnsiString file = project->GetModuleFileEditor(i)->GetFileName();
    if (rtl::HasFileExt(file, ".dpr") || rtl::HasFileExt(file, ".dpk")) return file;
  }
  return {};
}

// A name of a directive as the compiler resolves it: "*" the main source's own name, ".res"
// when it has no extension, relative to the main source's folder.
AnsiString ResolveLinked(const AnsiString& mainSource, std::string name) {
  const AnsiString base = rtl::ExtractFileBaseName(mainSource);
  for (std::size_t star; (star = name.find('*')) != std::string::npos;) name.replace(star, 1, base);
  if (rtl::ExtractFileExt(name).empty()) name += ".res";
  return rtl::ResolvePath(rtl::ExtractFilePath(mainSource), name);
}

void NotRead(const AnsiString& file, const AnsiString& why) {
  AddMessage(rtl::Format(LoadMessage(IDS_MSGNOTREADFORMANIFEST), {file, why}));
}

// Whether a resource file holds the manifest entry (type 24, name 1); nullopt when it could not
// be read, which has been told.
std::optional<bool> ResHoldsManifest(const AnsiString& file) {
  std::string why;
  const std::unique_ptr<TFileSource> source = TFileSource::Open(file, why);
  if (!source) {
    NotRead(file, why);
    return std::nullopt;
  }
  const readers::ResScan scan = readers::ScanRes(*source);
  if (scan.Find(kManifestId)) return true;
  if (!scan.error.empty()) {
    NotRead(file, scan.error);
    return std::nullopt;
  }
  return false;
}

void CheckLinkedResources(const IPtr<IOTAProject>& project, const AnsiString& manifestFile) {
  const AnsiString mainSource = MainSource(project);
  if (mainSource.empty() || !win::FileExists(mainSource)) return;
  AnsiString why;
  const std::optional<std::string> text = ReadText(mainSource, why);
  if (!text) {
    NotRead(mainSource, why);
    return;
  }
  // The project's own resource file was dealt with by Save.
  AnsiString own = rtl::ChangeFileExt(mainSource, ".res");
  if (const IPtr<IOTAProjectResource> resource = GetProjectResource())
    own = resource->GetFileName();
  std::set<AnsiString> seen{rtl::PathKey(own)};
  for (const readers::ResourceDirective& d :
       readers::FindResourceDirectives(*text, &rtl::IsDBCSLeadByte)) {
    const AnsiString res = ResolveLinked(mainSource, d.resource);
    if (!seen.insert(rtl::PathKey(res)).second) continue;
    AnsiString named;
    // The IDE compiles the script into the resource file before it links: the script decides
    // while it is there.
    if (!d.script.empty()) {
      const AnsiString script =
          rtl::ResolvePath(rtl::ExtractFilePath(mainSource), AnsiString(d.script));
      if (win::FileExists(script)) {
        AnsiString scriptWhy;
        const std::optional<std::string> rc = ReadText(script, scriptWhy);
        if (!rc)
          NotRead(script, scriptWhy);
        else if (readers::ScriptHasManifest(*rc))
          named = rtl::Format(LoadMessage(IDS_COMPILEDFROM), {res, script});
        if (named.empty()) continue;
      }
    }
    if (named.empty()) {
      if (!win::FileExists(res)) continue;
      if (ResHoldsManifest(res).value_or(false)) named = res;
    }
    if (!named.empty())
      ShowMessageBox(rtl::Format(LoadMessage(IDS_MSGLINKEDMANIFEST), {named, manifestFile, d.line}),
                     vcl::mtError);
  }
}

void CheckBuiltTarget(const IPtr<IOTAProject>& project) {
  const AnsiString target = TargetName(project);
  if (!win::FileExists(target)) return;
  std::string why;
  const std::unique_ptr<TFileSource> source = TFileSource::Open(target, why);
  if (!source) {
    NotRead(target, why);
    return;
  }
  const readers::PeScan scan = readers::ScanPe(*source);
  // An executable's own manifest is the one named 1: Windows reads it as the process starts.
  if (scan.Find(kManifestId)) {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGBUILTEMBEDS), {target}));
  } else if (!scan.error.empty()) {
    NotRead(target, scan.error);
  } else {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGBUILTMAYBECACHED), {target}));
  }
}

}  // namespace

void ReportWhatStillApplies() {
  // What is told here only informs: a failing call into the IDE is told the same way and
  // keeps the saved manifest and the dialog's close.
  try {
    const IPtr<IOTAProject> project = GetCurrentProject();
    if (!project) return;
    CheckLinkedResources(project, TargetName(project) + AnsiString(kManifestSuffix));
    CheckBuiltTarget(project);
  } catch (const vcl::EInputExhausted&) {
    // The end of the IDE's input (a key script run out, a signal) is the IDE's to report,
    // not a project that could not be read.
    throw;
  } catch (const std::exception& e) {
    AddMessage(rtl::Format(LoadMessage(IDS_MSGNOTREADFORMANIFEST), {"The project", e.what()}));
  }
}
