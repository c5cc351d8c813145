#include "rtl/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "res/Unicode.h"
#include "rtl/Exception.h"

namespace rtl {
namespace {

std::atomic<int> systemCodePage{1252};

constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16[] = "UTF-16LE";
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr std::string_view kUtf16Replacement = "\xFD\xFF";

// The code pages Windows uses as a system ANSI code page; every one of them keeps ASCII as it
// is, which lets plain ASCII text skip the conversion.
bool IsAnsiCodePage(int codePage) {
  return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
         codePage == 950 || (codePage >= 1250 && codePage <= 1258) || codePage == 65001;
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string IconvName(int codePage) {
  if (codePage == 65001) return kUtf8;
  return "CP" + std::to_string(codePage);
}

// One conversion descriptor, closed on every path.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

enum class Encoding { Ansi, Utf8, Utf16 };

// Bytes that make up the character at text[i] in the given source encoding; 0 marks a byte
// that starts no valid character (it is skipped alone).
std::size_t SourceCharLength(Encoding from, std::string_view text, std::size_t i) {
  switch (from) {
    case Encoding::Ansi:
      return CharLength(text, i);
    case Encoding::Utf8:
      return res::Utf8SequenceLength(text, i);
    case Encoding::Utf16: {
      if (i + 2 > text.size()) return 0;
      const unsigned unit = static_cast<unsigned char>(text[i]) |
                            static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return 0;
      if (unit < 0xD800 || unit > 0xDBFF) return 2;
      if (i + 4 > text.size()) return 0;
      const unsigned next = static_cast<unsigned char>(text[i + 2]) |
                            static_cast<unsigned>(static_cast<unsigned char>(text[i + 3])) << 8;
      return next >= 0xDC00 && next <= 0xDFFF ? 4 : 0;
    }
  }
  return 0;
}

// Converts with iconv; a character that is malformed in the source or missing from the target
// becomes `replacement`, so the result always covers the whole input.
std::string Convert(std::string_view input, Encoding from, const std::string& fromName,
                    const std::string& toName, std::string_view replacement) {
  if (from != Encoding::Utf16 && toName != kUtf16 && IsAscii(input)) return std::string(input);
  Iconv cd(toName, fromName);
  if (!cd.ok())
    throw EConvertError("No conversion from " + fromName + " to " + toName + " on this system");
  std::string out;
  out.reserve(input.size() * 2 + 8);
  char buffer[4096];
  std::size_t pos = 0;
  while (pos < input.size()) {
    char* in = const_cast<char*>(input.data() + pos);
    std::size_t inLeft = input.size() - pos;
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
    const int err = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    pos = static_cast<std::size_t>(in - input.data());
    if (rc != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL: one character cannot be converted. Skip it whole when it is a
    // well-formed character of the source (the target lacks it), or its first byte otherwise.
    const std::size_t len = SourceCharLength(from, input, pos);
    out.append(replacement);
    pos += len == 0 ? (from == Encoding::Utf16 ? std::min<std::size_t>(2, input.size() - pos) : 1)
                    : len;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);  // reset any shift state
  }
  return out;
}

std::u16string FromUtf16Bytes(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return text;
}

std::string ToUtf16Bytes(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

}  // namespace

int GetACP() {
  return systemCodePage.load();
}

void SetSystemCodePage(int codePage) {
  const std::string name = IconvName(codePage);
  Iconv toUtf8(kUtf8, name), fromUtf8(name, kUtf8);
  if (!IsAnsiCodePage(codePage) || !toUtf8.ok() || !fromUtf8.ok())
    throw EConvertError("Code page " + std::to_string(codePage) +
                        " is not supported on this system");
  systemCodePage.store(codePage);
}

bool IsDoubleByteCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsDBCSLeadByte(unsigned char b) {
  return IsDBCSLeadByteEx(GetACP(), b);
}

bool IsDBCSLeadByteEx(int codePage, unsigned char b) {
  switch (codePage) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

std::size_t CharLength(std::string_view text, std::size_t i) {
  // No double-byte code page has a trail byte below 0x40, so a lead byte before a control
  // character (a line break above all) stands alone and never hides it.
  if (i + 1 < text.size() && IsDBCSLeadByte(static_cast<unsigned char>(text[i])) &&
      static_cast<unsigned char>(text[i + 1]) >= 0x40)
    return 2;
  return 1;
}

std::string AnsiToUtf8(std::string_view ansi) {
  return Convert(ansi, Encoding::Ansi, IconvName(GetACP()), kUtf8, kUtf8Replacement);
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
  return Convert(utf8, Encoding::Utf8, kUtf8, IconvName(GetACP()), "?");
}

// ASCII reads the same in every ANSI code page and in UTF-16, so plain ASCII names and text
// (nearly all of a project's) need no conversion descriptor: opening one loads a converter
// module, which a program that only saves a project would otherwise pay for at every start.
std::u16string AnsiToUtf16(std::string_view ansi) {
  if (IsAscii(ansi)) return std::u16string(ansi.begin(), ansi.end());
  return FromUtf16Bytes(
      Convert(ansi, Encoding::Ansi, IconvName(GetACP()), kUtf16, kUtf16Replacement));
}

AnsiString Utf16ToAnsi(std::u16string_view utf16) {
  bool ascii = true;
  for (const char16_t unit : utf16) ascii = ascii && unit < 0x80;
  if (ascii) return AnsiString(std::string(utf16.begin(), utf16.end()));
  return Convert(ToUtf16Bytes(utf16), Encoding::Utf16, kUtf16, IconvName(GetACP()), "?");
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return res::Utf16ToUtf8(utf16);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return res::Utf8ToUtf16(utf8);
}

}  // namespace rtl
