// The system's ANSI code page (a process setting, 1252 by default), the lead-byte test for the
// double-byte code pages 932, 936, 949 and 950, and conversions between code-page text,
// UTF-8 and UTF-16 (characters the target lacks become "?", as on Windows); and the code pages
// that character-set names stand for, with a conversion into them that replaces nothing.
// Uses only the standard library and iconv.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/System.h"

namespace rtl {

// The process's ANSI code page. SetSystemCodePage takes the code pages Windows uses as ANSI
// code pages (874, 932, 936, 949, 950, 1250-1258, 65001) and throws EConvertError for another
// one or one the machine cannot convert.
int GetACP();
void SetSystemCodePage(int codePage);
bool IsDoubleByteCodePage(int codePage);

// True when b starts a two-byte character in the current (or the given) code page.
bool IsDBCSLeadByte(unsigned char b);
bool IsDBCSLeadByteEx(int codePage, unsigned char b);

// Length in bytes of the character that starts at text[i] (1 or 2; 1 for a lead byte at the
// very end or before a byte that cannot be a trail byte, below 0x40).
std::size_t CharLength(std::string_view text, std::size_t i);

// Conversions at the edges. Invalid input becomes "?" (or U+FFFD towards UTF-8), never an error.
std::string AnsiToUtf8(std::string_view ansi);
AnsiString Utf8ToAnsi(std::string_view utf8);
std::u16string AnsiToUtf16(std::string_view ansi);
AnsiString Utf16ToAnsi(std::u16string_view utf16);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

// The code page a character-set name stands for, as XML declarations and MIME name them, in any
// case: "UTF-8" 65001, "UTF-16" 1200, "US-ASCII" 20127, "windows-874" and "windows-1250" to
// "windows-1258" (also "cp1252" and the like), "ISO-8859-1" to "-9" 28591 to 28599 and
// "ISO-8859-15" 28605 ("latin1" too), "Shift_JIS" 932, "GBK" and "GB2312" 936, "EUC-KR" and
// "ks_c_5601-1987" 949, "Big5" 950. std::nullopt for any other name.
std::optional<int> CodePageOfCharset(std::string_view name);

// Code-page text in the system code page as the bytes of another code page of that list
// (UTF-16 little-endian without a byte-order mark for 1200). Nothing is replaced: when a
// character has no form there (or is not a character of the system code page), the result is
// std::nullopt and *missing, when given, is that character's offset in `ansi`.
std::optional<std::string> AnsiToCodePage(std::string_view ansi, int codePage,
                                          std::size_t* missing = nullptr);

// Bytes of a code page of that list (UTF-16 little-endian, without a byte-order mark, for 1200)
// as UTF-8. Nothing is replaced: at a byte sequence that is no character of that code page the
// result is std::nullopt and *bad, when given, is its offset in `bytes`.
std::optional<std::string> CodePageToUtf8(std::string_view bytes, int codePage,
                                          std::size_t* bad = nullptr);

// Names (of files and folders, whole paths) are never converted by putting "?" for what the
// code page lacks: that would name another file. What stops one: the first character the code
// page lacks, or the first byte that is not UTF-8.
struct Unholdable {
  std::string utf8;      // the character as it stands in the name (the lone byte if not UTF-8)
  char32_t character{};  // its code point; 0 for a byte that is not UTF-8
  int codePage = 0;      // the code page that lacks it
  int holding = 0;       // one that holds the whole name (65001 when no other does)
};
// The name in the code page; std::nullopt when the code page cannot hold it, with *why set.
std::optional<AnsiString> Utf8ToAnsiName(std::string_view utf8, Unholdable* why = nullptr);
// The name as code-page text for messages, each character the code page lacks written as
// "<U+65E5>" and each byte that is not UTF-8 as "<0xFF>".
AnsiString Utf8ToAnsiShown(std::string_view utf8);
// Why, in a sentence naming the code page and the option that changes it: "the character
// U+65E5 is not in code page 1252; run with --codepage 932, a code page that has it". With
// `inUtf8` the character itself comes first ("日" (U+65E5)), for messages written in UTF-8.
std::string Describe(const Unholdable& why, bool inUtf8);

}  // namespace rtl
