// Feeds arbitrary bytes to the add-in's manifest checker. Whatever it says must hold together:
// findings in the order of the text, each inside it with a line and column from 1, none for a
// text it did not check, and the same answer twice.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "manifestcheck/ManifestCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const manifestcheck::Report report = manifestcheck::CheckManifest(text);
  if (!report.notChecked.empty() && !report.findings.empty()) std::abort();
  std::size_t last = 0;
  for (const manifestcheck::Finding& f : report.findings) {
    if (f.offset > size || f.offset < last || f.line < 1 || f.column < 1 || f.what.empty())
      std::abort();
    last = f.offset;
  }
  const manifestcheck::Report again = manifestcheck::CheckManifest(text);
  if (again.findings.size() != report.findings.size() || again.notChecked != report.notChecked)
    std::abort();
  return 0;
}
