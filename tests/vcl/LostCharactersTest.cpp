// The application's word on typed characters the code page lacks: one warning a character,
// the first time, naming it and a code page that has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodePageGuard.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

TEST(LostCharacters, EachIsToldOnceWithACodePageThatHasIt) {
  const testsupport::CodePageGuard codePage(1252);
  std::vector<std::string> lines;
  auto saved = Application->OnLog;
  Application->OnLog = [&lines](const std::string& line) { lines.push_back(line); };
  struct Restore {
    std::function<void(const std::string&)>& log;
    std::function<void(const std::string&)> saved;
    ~Restore() { log = std::move(saved); }
  } restore{Application->OnLog, std::move(saved)};

  struct Row {
    const char* lost;  // UTF-8, as a typed or pasted input names it
    const char* told;  // "" when nothing new is told
  };
  // Characters no other test of this process loses: the application remembers what it told.
  const Row rows[] = {
      {"\xD1\x84", "Warning: code page 1252 lacks U+0444, typed as \"?\"; --codepage 1251 has it"},
      {"\xD1\x84", ""},
      {"\xD1\x84\xD1\x85",
       "Warning: code page 1252 lacks U+0445, typed as \"?\"; --codepage 1251 has it"},
      {"\xE6\x97\xA5\xE6\x9C\xAC",
       "Warning: code page 1252 lacks U+65E5 and U+672C, typed as \"?\"; --codepage 932 has "
       "them"},
      // Past five, the rest are counted; the code page named holds all of them.
      {"\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7",
       "Warning: code page 1252 lacks U+03B1, U+03B2, U+03B3, U+03B4, U+03B5 and 2 more, typed "
       "as \"?\"; --codepage 1253 has them"},
      // None holds these together.
      {"\xE0\xB8\x81\xD7\x90",
       "Warning: code page 1252 lacks U+0E01 and U+05D0, typed as \"?\"; --codepage 65001 has "
       "them"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lost);
    lines.clear();
    Application->TellLostCharacters(r.lost);
    if (*r.told)
      EXPECT_EQ(lines, std::vector<std::string>{r.told});
    else
      EXPECT_TRUE(lines.empty()) << lines.front();
  }
}

}  // namespace
