// Feeds arbitrary bytes to the IDE's project-file readers: as a .dproj, as a .groupproj, as a
// main source, and as a path written in a project file. Faults must be ide::Error, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ide/Ide.h"
#include "ide/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ide::ProjectFileInfo info = ide::ParseProjectFile(bytes, "C:\\Fuzz\\F.dproj");
    (void)ide::ResolvePath("C:\\Fuzz\\", info.mainSource);
    (void)ide::ResolvePath("C:\\Fuzz\\", info.exeOutput);
    for (const ide::UnitReference& unit : info.units) (void)ide::ResolvePath("C:\\Fuzz", unit.path);
  } catch (const ide::Error&) {
  }
  try {
    for (const auto& project : ide::ParseGroupFile(bytes, "C:\\Fuzz\\G.groupproj"))
      (void)ide::ResolvePath("C:\\Fuzz\\", project);
  } catch (const ide::Error&) {
  }
  if (auto main = ide::ParseMainSource(bytes)) (void)main->TargetExtension();
  const ide::AnsiString folded = ide::FoldPath(bytes);
  (void)ide::RelativeTo("C:\\Fuzz\\", folded);
  (void)ide::SamePath(bytes, folded);
  return 0;
}
