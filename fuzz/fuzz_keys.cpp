// Feeds arbitrary bytes to the key-script parser: faults must be EKeyScriptError with a
// position inside the script.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vcl/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const vcl::KeyScript script = vcl::ParseKeyScript(text);
    if (script.steps.size() > 1000 * (size + 1)) std::abort();
  } catch (const vcl::EKeyScriptError& e) {
    if (e.Position() < 1 || e.Position() > size + 1) std::abort();
  }
  return 0;
}
