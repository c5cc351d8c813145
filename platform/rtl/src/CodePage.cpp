#include "rtl/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/Unicode.h"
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

constexpr int kUtf16CodePage = 1200;

std::string IconvName(int codePage) {
  if (codePage == 65001) return kUtf8;
  if (codePage == kUtf16CodePage) return kUtf16;
  if (codePage == 20127) return "ASCII";
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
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
      return base::Utf8SequenceLength(text, i);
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

// Converts input from `pos` on with iconv, appending to `out`, as far as it can: returns where
// the first character it cannot convert (malformed, or missing from the target) starts, or
// std::string_view::npos when it converted all of it.
std::size_t ConvertUntilFault(Iconv& cd, std::string_view input, std::size_t pos,
                              std::string& out) {
  char buffer[4096];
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
    if (err != E2BIG) return pos;
  }
  return std::string_view::npos;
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
  std::size_t pos = 0;
  while ((pos = ConvertUntilFault(cd, input, pos, out)) != std::string_view::npos) {
    // One character cannot be converted. Skip it whole when it is a well-formed character of
    // the source (the target lacks it), or its first byte otherwise.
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

// Converts UTF-8 into the code page as far as it can: appends to `out` and returns where the
// first character it cannot convert starts, std::string_view::npos when it converted it all.
std::size_t ConvertUtf8Prefix(std::string_view input, int codePage, std::string& out) {
  if (IsAscii(input)) {
    out.append(input);
    return std::string_view::npos;
  }
  Iconv cd(IconvName(codePage), kUtf8);
  if (!cd.ok()) return 0;
  return ConvertUntilFault(cd, input, 0, out);
}

// The code pages tried for one that holds a name: the single-byte ones first, then the
// double-byte ones.
constexpr int kCandidates[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256,
                               1257, 1258, 874,  932,  936,  949,  950};

}  // namespace

std::optional<AnsiString> Utf8ToAnsiName(std::string_view utf8, Unholdable* why) {
  const int codePage = GetACP();
  std::string out;
  const std::size_t stop = ConvertUtf8Prefix(utf8, codePage, out);
  if (stop == std::string_view::npos) return out;
  if (why) {
    *why = {};
    why->codePage = codePage;
    const std::size_t length = base::Utf8SequenceLength(utf8, stop);
    if (length == 0) {
      why->utf8 = std::string(1, utf8[stop]);
    } else {
      why->utf8 = std::string(utf8.substr(stop, length));
      std::size_t at = 0;
      why->character = base::DecodeUtf8(why->utf8, at);
      why->holding = 65001;
      for (const int candidate : kCandidates) {
        std::string ignored;
        if (candidate != codePage &&
            ConvertUtf8Prefix(utf8, candidate, ignored) == std::string_view::npos) {
          why->holding = candidate;
          break;
        }
      }
    }
  }
  return std::nullopt;
}

AnsiString Utf8ToAnsiShown(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t stop = ConvertUtf8Prefix(utf8.substr(pos), GetACP(), out);
    if (stop == std::string_view::npos) break;
    pos += stop;
    const std::size_t length = base::Utf8SequenceLength(utf8, pos);
    char text[16];
    if (length == 0) {
      std::snprintf(text, sizeof text, "<0x%02X>", static_cast<unsigned char>(utf8[pos]));
      ++pos;
    } else {
      std::size_t at = pos;
      std::snprintf(text, sizeof text, "<U+%04X>",
                    static_cast<unsigned>(base::DecodeUtf8(utf8, at)));
      pos += length;
    }
    out += text;
  }
  return out;
}

std::string Describe(const Unholdable& why, bool inUtf8) {
  char code[16];
  if (why.character == 0) {
    std::snprintf(code, sizeof code, "0x%02X",
                  why.utf8.empty() ? 0u : static_cast<unsigned char>(why.utf8[0]));
    return std::string("the byte ") + code +
           " is not UTF-8 text, so the name cannot be read; "
           "rename it";
  }
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(why.character));
  std::string text =
      inUtf8 ? "\"" + why.utf8 + "\" (" + code + ")" : std::string("the character ") + code;
  return text + " is not in code page " + std::to_string(why.codePage) + "; run with --codepage " +
         std::to_string(why.holding) + ", a code page that has it";
}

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

// ASCII (nearly every name) reads the same in both: no code page's name to build for it.
std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return Convert(ansi, Encoding::Ansi, IconvName(GetACP()), kUtf8, kUtf8Replacement);
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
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
  return base::Utf16ToUtf8(utf16);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return base::Utf8ToUtf16(utf8);
}

std::optional<int> CodePageOfCharset(std::string_view name) {
  std::string n;
  for (const char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    std::string_view name;
    int codePage;
  };
  static constexpr Named kNames[] = {
      {"utf-8", 65001},    {"utf8", 65001},      {"utf-16", kUtf16CodePage},
      {"us-ascii", 20127}, {"ascii", 20127},     {"latin1", 28591},
      {"shift_jis", 932},  {"windows-31j", 932}, {"gbk", 936},
      {"gb2312", 936},     {"euc-kr", 949},      {"ks_c_5601-1987", 949},
      {"big5", 950},
  };
  for (const Named& named : kNames)
    if (n == named.name) return named.codePage;
  // The numbered families: the Windows code pages by number, the ISO 8859 parts.
  const auto number = [&n](std::string_view prefix) -> std::optional<int> {
    if (!n.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = std::string_view(n).substr(prefix.size());
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  for (const std::string_view prefix : {"windows-", "cp"}) {
    if (const auto cp = number(prefix); cp && *cp != 65001 && IsAnsiCodePage(*cp)) return cp;
  }
  if (const auto part = number("iso-8859-"); part && ((*part >= 1 && *part <= 9) || *part == 15))
    return 28590 + *part;
  return std::nullopt;
}

std::optional<std::string> AnsiToCodePage(std::string_view ansi, int codePage,
                                          std::size_t* missing) {
  if (codePage == GetACP()) return std::string(ansi);
  if (codePage != kUtf16CodePage && IsAscii(ansi)) return std::string(ansi);
  Iconv cd(IconvName(codePage), IconvName(GetACP()));
  if (!cd.ok())
    throw EConvertError("No conversion from code page " + std::to_string(GetACP()) +
                        " to code page " + std::to_string(codePage) + " on this system");
  std::string out;
  out.reserve(ansi.size() * 2 + 8);
  char buffer[4096];
  char* in = const_cast<char*>(ansi.data());
  std::size_t inLeft = ansi.size();
  // The last round flushes any shift state the target keeps.
  for (bool flushing = false;;) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft)
                                    : iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
    const int err = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) return out;
      flushing = true;
      continue;
    }
    if (err == E2BIG) continue;
    if (missing) *missing = static_cast<std::size_t>(in - ansi.data());
    return std::nullopt;
  }
}

std::optional<std::string> CodePageToUtf8(std::string_view bytes, int codePage, std::size_t* bad) {
  if (codePage != kUtf16CodePage && IsAscii(bytes)) return std::string(bytes);
  Iconv cd(kUtf8, IconvName(codePage));
  if (!cd.ok())
    throw EConvertError("No conversion from code page " + std::to_string(codePage) +
                        " to UTF-8 on this system");
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 8);
  const std::size_t stop = ConvertUntilFault(cd, bytes, 0, out);
  if (stop == std::string_view::npos) return out;
  if (bad) *bad = stop;
  return std::nullopt;
}

}  // namespace rtl
