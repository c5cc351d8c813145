// The Pascal scanner the main source's readers share: what it takes as one token, and the
// identifiers it knows whatever locale the process runs in.
#include "projects/PascalScanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/CodePageGuard.h"
#include "support/Latin1Locale.h"

namespace projects {
namespace {

using testsupport::CodePageGuard;

// "kind:text" of every token, joined by " | ".
std::string Scan(std::string_view text) {
  static const char* const kinds[] = {"id", "str", "com", "sym"};
  std::string out;
  PascalScanner scanner(text);
  for (PascalToken t = scanner.Next(); t.kind != PascalToken::End; t = scanner.Next()) {
    if (!out.empty()) out += " | ";
    out += std::string(kinds[t.kind]) + ":" + std::string(t.text);
    EXPECT_EQ(text.substr(t.body, t.text.size()), t.text);
  }
  return out;
}

TEST(PascalScanner, TokensOfEachKind) {
  struct Row {
    int codePage;
    const char* text;
    const char* tokens;
  };
  const Row rows[] = {
      {1252, "program Demo;", "id:program | id:Demo | sym:;"},
      {1252, "{$E cpl} (* old *) // {$E no}\nx", "com:$E cpl | com: old  | id:x"},
      {1252, "'it''s' 'a'", "str:it''s | str:a"},
      {1252, "Vcl.Forms,_u1", "id:Vcl | sym:. | id:Forms | sym:, | id:_u1"},
      {1252, "{ open", "com: open"},  // not closed: to the end
      {1252, "'open", "str:open"},
      {1252, "(*)*)", "com:)"},
      // A trail byte that looks like "}" or "'" ends nothing; a lead byte before a line break
      // stands alone.
      {932, "{\x83}}x", "com:\x83} | id:x"},
      {932, "'\x83''x", "str:\x83''x"},
      {932, "// \x83\nx", "id:x"},
      {1252, "{\x83}}x", "com:\x83 | sym:} | id:x"},
      // Bytes of code-page characters are symbols, never parts of an identifier.
      {1252, "Caf\xE9 \xE9t\xE9", "id:Caf | sym:\xE9 | sym:\xE9 | id:t | sym:\xE9"},
  };
  for (const Row& row : rows) {
    CodePageGuard guard(row.codePage);
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scan(row.text), row.tokens);
  }
  PascalScanner scanner("");
  EXPECT_EQ(scanner.Next().kind, PascalToken::End);
  EXPECT_EQ(scanner.Next().kind, PascalToken::End);
}

// The terminal's locale decides what the C library takes for a letter (in a Latin-1 locale
// "\xE9" is one); an identifier of the project files never depends on it.
TEST(PascalScanner, IdentifiersAreAsciiInEveryLocale) {
  const auto check = [] {
    for (const char* yes : {"Demo", "_x1", "a_B_9", "X"}) EXPECT_TRUE(IsIdentifier(yes)) << yes;
    for (const char* no : {"", "1x", "a-b", "Caf\xE9", "\xE9t\xE9", "\xC3\xA9", "a b", "a.b"})
      EXPECT_FALSE(IsIdentifier(no)) << no;
  };
  check();
  const testsupport::Latin1Locale latin1;
  ASSERT_TRUE(latin1.ok()) << latin1.why();
  // The locale is in force: the C library takes "\xE9" for a letter now.
  ASSERT_TRUE(std::isalpha(0xE9));
  check();
}

}  // namespace
}  // namespace projects
