// Finding the project file behind what the IDE is given, and importing the older projects.
#include "ProjectSource.h"

#include <algorithm>
#include <cctype>

#include "ide/Error.h"
#include "projects/OlderProjects.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace ide {

using projects::ImportedOptions;
using projects::MainSourceInfo;
using rtl::HasFileExt;

namespace {

bool IsMainSource(std::string_view path) {
  return HasFileExt(path, ".dpr") || HasFileExt(path, ".dpk");
}

const char kOpenable[] =
    "the IDE opens projects (.dproj, .dpr, .dpk, .bdsproj) and project groups (.groupproj, "
    ".bdsgroup, .bpg)";

// The options beside a main source, in the order the 2007 IDE looks for them.
ImportedOptions FindOlderOptions(const AnsiString& mainSource, AnsiString& from) {
  const AnsiString bdsproj = rtl::ChangeFileExt(mainSource, ".bdsproj");
  if (win::FileExists(bdsproj)) {
    from = bdsproj;
    const std::string text = ReadWholeFile(bdsproj, bdsproj);
    CheckLooksLikeXml(text, bdsproj);
    return projects::ParseBdsproj(text, bdsproj);
  }
  for (const char* ext : {".dof", ".cfg"}) {
    const AnsiString file = rtl::ChangeFileExt(mainSource, ext);
    if (!win::FileExists(file)) continue;
    from = file;
    const std::string text = ReadWholeFile(file, file);
    return std::string_view(ext) == ".dof" ? projects::ParseDof(text) : projects::ParseCfg(text);
  }
  from = mainSource;
  return {};
}

ProjectSource Import(const AnsiString& mainSource, const ImportedOptions* given,
                     const AnsiString& givenFrom) {
  const std::string text = ReadWholeFile(mainSource, mainSource);
  const std::optional<MainSourceInfo> info = projects::ParseMainSource(text, mainSource);
  if (!info) throw Error(mainSource + ": not a program, library or package");
  AnsiString from = givenFrom;
  const ImportedOptions options = given ? *given : FindOlderOptions(mainSource, from);
  return {rtl::ChangeFileExt(mainSource, ".dproj"),
          projects::WriteProjectFile(rtl::ExtractFileName(mainSource), info->kind, options,
                                     projects::ParseUsesClause(text)),
          from};
}

// A .dproj on disk: the caller reads it, with the identity of the state it read.
ProjectSource ReadDproj(const AnsiString& fileName) {
  return {fileName, "", ""};
}

}  // namespace

void CheckLooksLikeXml(std::string_view text, const AnsiString& fileName) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '<')
    throw Error(fileName + ": not a project file (it holds no XML); " + kOpenable);
}

std::string ReadWholeFile(const AnsiString& fileName, const AnsiString& what,
                          std::optional<win::FileIdentity>* identity) {
  std::optional<std::vector<std::uint8_t>> bytes =
      identity ? win::ReadFile(fileName, kMaxReadWhole, *identity)
               : win::ReadFile(fileName, kMaxReadWhole);
  if (!bytes) {
    // Why it failed, asked only then: a path that maps reads without a second mapping.
    if (!win::ToLinuxPath(fileName))
      throw Error(what + ": not a full Windows path on a mapped drive");
    if (win::GetLastError() == win::ERROR_FILE_TOO_LARGE)
      throw Error(what + ": larger than " + std::to_string(kMaxReadWhole >> 20) +
                  " MB, more than the IDE reads of such a file; not opened");
    if (!win::FileExists(fileName)) throw Error(what + ": file not found");
    throw Error(what + ": cannot be read (" + win::LastErrorMessage() + ")");
  }
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

bool IsGroupFile(std::string_view path) {
  return HasFileExt(path, ".groupproj") || HasFileExt(path, ".bdsgroup") ||
         HasFileExt(path, ".bpg");
}

void CheckOpenable(const AnsiString& fileName) {
  if (IsGroupFile(fileName) || IsMainSource(fileName) || HasFileExt(fileName, ".dproj") ||
      HasFileExt(fileName, ".bdsproj"))
    return;
  throw Error(fileName + ": not a project or project group; " + kOpenable);
}

ProjectSource LocateProject(const AnsiString& given) {
  const AnsiString fileName = rtl::NormalizePath(given);
  CheckOpenable(fileName);
  if (IsGroupFile(fileName))
    throw Error(fileName + ": a project group, not a project (a group cannot hold a group)");
  if (HasFileExt(fileName, ".dproj")) return ReadDproj(fileName);

  // The 2007 IDE opens the .dproj of a main source or older project when there is one.
  const AnsiString dproj = rtl::ChangeFileExt(fileName, ".dproj");
  if (IsMainSource(fileName)) {
    if (win::FileExists(dproj)) return ReadDproj(dproj);
    return Import(fileName, nullptr, "");
  }

  // A .bdsproj: its main source is named in it, else it is the .dpr or .dpk of its name.
  const std::string text = ReadWholeFile(fileName, fileName);
  CheckLooksLikeXml(text, fileName);
  const ImportedOptions options = projects::ParseBdsproj(text, fileName);
  const AnsiString folder = rtl::ExtractFilePath(fileName);
  AnsiString main;
  if (!options.mainSource.empty()) {
    main = rtl::ResolvePath(folder, options.mainSource);
  } else {
    main = rtl::ChangeFileExt(fileName, ".dpr");
    if (!win::FileExists(main) && win::FileExists(rtl::ChangeFileExt(fileName, ".dpk")))
      main = rtl::ChangeFileExt(fileName, ".dpk");
  }
  if (win::FileExists(rtl::ChangeFileExt(main, ".dproj")))
    return ReadDproj(rtl::ChangeFileExt(main, ".dproj"));
  if (!win::FileExists(main)) throw Error(fileName + ": main source " + main + " not found");
  return Import(main, &options, fileName);
}

AnsiString ProjectKey(std::string_view path) {
  if (IsMainSource(path) || HasFileExt(path, ".bdsproj"))
    return rtl::PathKey(rtl::ChangeFileExt(path, ".dproj"));
  return rtl::PathKey(path);
}

}  // namespace ide
