// Feeds arbitrary bytes to the add-in's manifest checker. Whatever it says must hold together:
// findings in the order of the text, each inside it with a line and column from 1, none for a
// text it did not check, and the same answer twice. The checker's own reader of the XML
// declaration is held to expat: a declaration one of them refuses, the other refuses too.
#include <expat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manifestcheck/ManifestCheck.h"
#include "manifestcheck/XmlDeclaration.h"

namespace {

// Expat's verdict on the declaration alone, before a root it takes.
bool ExpatRefusesDeclaration(std::string_view text, std::size_t end) {
  std::string doc(text.substr(0, end));
  doc += "<a/>";
  XML_Parser p = XML_ParserCreateNS("UTF-8", '\x01');
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != 0;
  const XML_Index at = XML_GetCurrentByteIndex(p);
  XML_ParserFree(p);
  return !ok && at >= 0 && static_cast<std::size_t>(at) < end;
}

void CheckDeclarationReader(std::string_view text) {
  const manifestcheck::XmlDeclaration d = manifestcheck::ReadXmlDeclaration(text);
  if (!d.present || !d.closed) return;
  // Expat takes any version; Windows only 1.0, which the reader alone asks for.
  if (d.fault.find("'s version is") != std::string::npos) return;
  if (ExpatRefusesDeclaration(text, d.end) != !d.fault.empty()) std::abort();
}

}  // namespace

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
  CheckDeclarationReader(text);
  return 0;
}
