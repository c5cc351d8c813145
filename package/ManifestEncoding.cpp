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

TManifestText DecodeManifest(std::string_view bytes) {
  TManifestText result;
  std::string swapped;
  int codePage = kUtf8;
  if (bytes.starts_with(kUtf16Bom)) {
    bytes.remove_prefix(2);
    codePage = kUtf16;
    result.name = "UTF-16";
  } else if (bytes.starts_with("\xFE\xFF")) {
    // Big-endian: turned into the little-endian form the conversion reads.
    swapped.assign(bytes.substr(2));
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    bytes = swapped;
    codePage = kUtf16;
    result.name = "UTF-16BE";
  } else if (bytes.starts_with(std::string_view("<\0?\0", 4))) {
    codePage = kUtf16;
    result.name = "UTF-16";
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    result.name = manifestcheck::ReadXmlDeclaration(bytes).encoding;
    if (!result.name.empty()) {
      const std::optional<int> declared = rtl::CodePageOfCharset(result.name);
      if (!declared) {
        if (!IsAscii(bytes)) {
          result.outcome = TManifestText::UnknownEncoding;
          return result;
        }
      } else {
        codePage = *declared;
      }
    }
  }
  const auto lineAt = [&](std::size_t offset) {
    const std::size_t step = codePage == kUtf16 ? 2 : 1;
    int line = 1;
    for (std::size_t i = 0; i + step <= offset; i += step)
      line += bytes[i] == '\n' && (step == 1 || bytes[i + 1] == '\0');
    return line;
  };
  std::size_t bad = 0;
  const std::optional<std::string> utf8 = rtl::CodePageToUtf8(bytes, codePage, &bad);
  if (!utf8) {
    result.outcome = TManifestText::NotInEncoding;
    result.line = lineAt(bad);
    return result;
  }
  rtl::Unholdable why;
  std::optional<rtl::AnsiString> text = rtl::Utf8ToAnsiName(*utf8, &why);
  if (!text) {
    result.outcome = TManifestText::CharacterMissing;
    result.why = rtl::Describe(why, false);
    // The first character that stops the conversion is the first of its kind in the text.
    const std::size_t at = utf8->find(why.utf8);
    result.line =
        1 + static_cast<int>(std::count(
                utf8->begin(),
                utf8->begin() + static_cast<std::ptrdiff_t>(std::min(at, utf8->size())), '\n'));
    return result;
  }
  result.text = std::move(*text);
  return result;
}
