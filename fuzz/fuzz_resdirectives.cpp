// Feeds arbitrary text to the add-in's scanner of a main source's resource directives and of a
// resource script: directives in the order they stand, on lines inside the text, within the
// limit, each naming a resource, read byte by byte or in a double-byte code page; the same
// answer twice.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "readers/ResourceDirectives.h"

namespace {

// The lead bytes of code page 932.
bool ShiftJisLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = readers::FindResourceDirectives(text);
  if (found.size() > readers::kMaxDirectives) std::abort();
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  int last = 1;
  for (const readers::ResourceDirective& d : found) {
    if (d.resource.empty() || d.line < last || d.line > lines) std::abort();
    last = d.line;
  }
  if (readers::FindResourceDirectives(text).size() != found.size()) std::abort();
  for (const readers::ResourceDirective& d : readers::FindResourceDirectives(text, ShiftJisLead))
    if (d.resource.empty() || d.line < 1 || d.line > lines) std::abort();
  if (readers::ScriptHasManifest(text) != readers::ScriptHasManifest(text)) std::abort();
  return 0;
}
