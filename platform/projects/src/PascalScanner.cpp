/*
 * Splits Pascal source text into tokens, one for each call of Next. The scanner keeps its position
 * between calls, so callers repeat until End. Blanks and // comments are passed over silently,
 * while brace and (* comments come back as tokens. Token text is a view into the scanned text, not
 * a copy.
 */
#include "projects/PascalScanner.h"

#include <algorithm>

#include "rtl/CodePage.h"

namespace projects {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

bool IsIdentStart(char c) {
  return IsAsciiLetter(c) || c == '_';
}

bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsIdentifier(std::string_view text) {
  return !text.empty() && IsIdentStart(text.front()) &&
         std::all_of(text.begin(), text.end(), IsIdentChar);
}

PascalToken PascalScanner::Next() {
  const std::string_view text = text_;
  // A reference, so each return leaves pos_ just past the token.
  std::size_t& i = pos_;
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t at = i;
    if (IsBlank(c)) {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t eol = text.find('\n', i);
      i = eol == std::string_view::npos ? text.size() : eol + 1;
    } else if (c == '{' || text.compare(i, 2, "(*") == 0) {
      const std::string_view close = c == '{' ? "}" : "*)";
      // Starting after the whole opener keeps "(*)" from closing itself.
      const std::size_t start = i + (c == '{' ? 1 : 2);
      std::size_t end = start;
      while (end < text.size() && text.compare(end, close.size(), close) != 0)
        end += rtl::CharLength(text, end);
      // The last step by character length may overshoot the text.
      end = std::min(end, text.size());
      i = std::min(text.size(), end + close.size());
      return {PascalToken::Comment, text.substr(start, end - start), at, start};
    } else if (c == '\'') {
      std::size_t end = i + 1;
      while (end < text.size()) {
        if (text[end] == '\'') {
          // A doubled quote stays inside the string and is not collapsed: 'it''s' yields it''s,
          // and scanning resumes at offset 7.
          if (end + 1 < text.size() && text[end + 1] == '\'') {
            end += 2;
            continue;
          }
          break;
        }
        end += rtl::CharLength(text, end);
      }
      end = std::min(end, text.size());
      i = std::min(text.size(), end + 1);
      return {PascalToken::String, text.substr(at + 1, end - at - 1), at, at + 1};
    } else if (IsIdentStart(c)) {
      while (i < text.size() && IsIdentChar(text[i])) ++i;
      return {PascalToken::Identifier, text.substr(at, i - at), at, at};
    } else {
      // One character per token, so := arrives as two symbols and 12 as two digits.
      i += rtl::CharLength(text, i);
      return {PascalToken::Symbol, text.substr(at, i - at), at, at};
    }
  }
  return {PascalToken::End, {}, text.size(), text.size()};
}

}  // namespace projects
