// The one scanner of Pascal text the project files' readers share: comments, strings,
// identifiers and symbols of a main source, walked a whole character at a time so a double-byte
// character's trail byte never ends a comment or a string. Uses rtl/.
#pragma once

#include <cstddef>
#include <string_view>

namespace projects {

// Pascal's identifiers are ASCII letters, digits and "_", whatever the locale of the process
// says of other bytes: a byte of a code-page character is never part of one.
bool IsIdentStart(char c);
bool IsIdentChar(char c);
bool IsIdentifier(std::string_view text);

struct PascalToken {
  enum Kind { Identifier, String, Comment, Symbol, End };
  Kind kind = End;
  // An identifier, a symbol (one character), a string without its quotes (doubled quotes left
  // doubled), a comment's body without its braces; the text up to the end when one is not
  // closed.
  std::string_view text;
  std::size_t offset = 0;  // where the token starts in the whole text
  std::size_t body = 0;    // where `text` starts in the whole text
};

// Tokens in the order of the text; blanks and line comments are skipped.
class PascalScanner {
 public:
  explicit PascalScanner(std::string_view text) : text_(text) {}
  // End once the text is used up, and from then on.
  PascalToken Next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace projects
