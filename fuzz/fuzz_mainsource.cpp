// Feeds arbitrary bytes to the main source's reader: its first keyword, the conditional
// directives it follows ({$IF} expressions, {$IFDEF}, {$ELSE}, {$DEFINE}) and the directives that
// name the target, in a single-byte and a double-byte code page (the first byte picks which),
// and to the uses clause the first save writes into the .dproj. Faults must be projects::Error,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"
#include "projects/ProjectFile.h"
#include "rtl/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  rtl::SetSystemCodePage(data[0] & 1 ? 932 : 1252);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (const auto main = projects::ParseMainSource(bytes, "C:\\Fuzz\\F.dpr")) {
      (void)main->TargetExtension();
      if (main->nameOffset + main->nameLength > bytes.size()) __builtin_trap();
    }
  } catch (const projects::Error&) {
  }
  (void)projects::ParseUsesClause(bytes);
  return 0;
}
