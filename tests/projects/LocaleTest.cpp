// The readers of project files in the locale a terminal may give the process (Latin-1, a decimal
// comma): they read every file as in the C locale, since the files' syntax is fixed. (glibc's
// Latin-1 locales keep 0xA0 out of isspace; other C libraries do not, hence its rows.)
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <functional>
#include <map>
#include <string>

#include "projects/MainSource.h"
#include "projects/MsBuildCondition.h"
#include "projects/OlderProjects.h"
#include "support/Latin1Locale.h"

namespace projects {
namespace {

std::string Extension(std::string_view dpr) {
  const std::optional<MainSourceInfo> info = ParseMainSource(dpr);
  if (!info) return "(no main source)";
  return info->extension ? *info->extension : "(none)";
}

std::string Holds(std::string_view condition) {
  const msbuild::ConditionScope scope{
      [](std::string_view) -> const std::string* { return nullptr; },
      [](std::string_view) { return false; }};
  return msbuild::Condition::Parse(condition).Evaluate(scope) ? "true" : "false";
}

TEST(ReadersInALatin1Locale, ReadAsInTheCLocale) {
  struct Row {
    const char* what;
    std::function<std::string()> read;
    std::string expected;
  };
  const Row rows[] = {
      // 0xA0 (a no-break space in Latin-1) is a character of a folder's name, not a blank.
      {".cfg words", [] { return ParseCfg("-UMy\xA0Lib -Eout\n").searchPath; }, "My\xA0Lib"},
      {".cfg switch letters", [] { return ParseCfg("-\xE9x -eOut\n").exeOutput; }, "Out"},
      {"a directive's word",
       [] {
         return Extension(
             "program P; {$E a\xA0"
             "b}");
       },
       ".a\xA0"
       "b"},
      {"a .bpg rule's project",
       [] {
         const GroupListing g = ParseBpg("PROJECTS = A.exe\nA.exe: My.dpr\xA0x.dpr\n", "C:\\G.bpg");
         return g.projects.empty() ? std::string("(none)") : g.projects.front();
       },
       "My.dpr\xA0x.dpr"},
      // The decimal point is '.' whatever LC_NUMERIC says.
      {"a number in {$IF}",
       [] { return Extension("program P; {$IF CompilerVersion = 18.5}{$E x}{$IFEND}"); }, ".x"},
      {"numbers in a condition", [] { return Holds("'1.5' > '1.25' and 2.5 == '2.50'"); }, "true"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.read(), row.expected) << "in the C locale";
  }
  const testsupport::Latin1Locale latin1;
  ASSERT_TRUE(latin1.ok()) << latin1.why();
  // The locale is in force: the C library takes "\xE9" for a letter and writes 1.5 as "1,5".
  ASSERT_TRUE(std::isalpha(0xE9));
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.read(), row.expected) << "in " << testsupport::kLatin1Locale;
  }
}

}  // namespace
}  // namespace projects
