// Feeds arbitrary bytes to the IDE's project-file readers: as a .dproj, as a .groupproj, as a
// main source, and as a path written in a project file. Faults must be projects::Error, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/ProjectFile.h"
#include "rtl/WindowsPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const projects::ProjectFileInfo info = projects::ParseProjectFile(bytes, "C:\\Fuzz\\F.dproj");
    (void)rtl::ResolvePath("C:\\Fuzz\\", info.mainSource);
    (void)rtl::ResolvePath("C:\\Fuzz\\", info.exeOutput);
    for (const projects::UnitReference& unit : info.units)
      (void)rtl::ResolvePath("C:\\Fuzz", unit.path);
  } catch (const projects::Error&) {
  }
  try {
    for (const auto& project : projects::ParseGroupFile(bytes, "C:\\Fuzz\\G.groupproj"))
      (void)rtl::ResolvePath("C:\\Fuzz\\", project);
  } catch (const projects::Error&) {
  }
  try {
    if (auto main = projects::ParseMainSource(bytes)) (void)main->TargetExtension();
  } catch (const projects::Error&) {
  }
  const projects::AnsiString normalized = rtl::NormalizePath(bytes);
  (void)rtl::RelativeTo("C:\\Fuzz\\", normalized);
  (void)rtl::SamePath(bytes, normalized);
  return 0;
}
