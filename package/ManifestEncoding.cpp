#include "ManifestEncoding.h"

#include <algorithm>
#include <optional>

#include "manifestcheck/XmlDeclaration.h"
#include "rtl/CodePage.h"

namespace {

constexpr int kUtf8 = 65001;
constexpr int kUtf16 = 1200;
constexpr std::string_view kUtf16Bom = "\xFF\xFE";

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TManifestBytes EncodeManifest(std::string_view text) {
  TManifestBytes result;
  // The reader the check uses too, so the two never disagree on what the declaration names.
  result.name = manifestcheck::ReadXmlDeclaration(text).encoding;
  const std::optional<int> codePage =
      result.name.empty() ? std::optional<int>(kUtf8) : rtl::CodePageOfCharset(result.name);
  if (!codePage) {
    // Whatever it names, plain ASCII reads the same in it, as far as Save can tell.
    if (!IsAscii(text)) result.outcome = TManifestBytes::UnknownEncoding;
    result.bytes = text;
    return result;
  }
  std::size_t missing = 0;
  std::optional<std::string> bytes = rtl::AnsiToCodePage(text, *codePage, &missing);
  if (!bytes) {
    missing = std::min(missing, text.size());
    result.character = text.substr(missing, rtl::CharLength(text, missing));
    result.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + missing, '\n'));
    // UTF-16 has every character: what it cannot take is none.
    result.outcome = rtl::AnsiToCodePage(result.character, kUtf16)
                         ? TManifestBytes::CharacterMissing
                         : TManifestBytes::NotACharacter;
    return result;
  }
  result.bytes = *codePage == kUtf16 ? std::string(kUtf16Bom) + *bytes : std::move(*bytes);
  return result;
}
