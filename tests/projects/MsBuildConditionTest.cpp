// Conditions of project files: the grammar, how values compare, and the faults that refuse a
// condition. Every row was checked against xbuild (scripts/xbuild-properties --conditions);
// a row where xbuild departs from MSBuild's rules says so in a comment starting "xbuild:".
#include <gtest/gtest.h>

#include <map>

#include "projects/MsBuildCondition.h"
#include "rtl/Text.h"

namespace projects::msbuild {
namespace {

ConditionScope TestScope() {
  static const std::map<std::string, std::string, std::less<>> props = {
      {"Config", "Debug"}, {"Platform", "Win32"}, {"Base", "true"},
      {"Cfg_2", "true"},   {"Ver", "12.0"},       {"Hex", "0x1F"},
      {"Dir", "bin\\"},    {"Sp", " Debug "},     {"Escaped", "a%3Bb"},
  };
  ConditionScope scope;
  scope.property = [](std::string_view name) -> const std::string* {
    // Names compare without regard to case.
    for (const auto& [key, value] : props)
      if (rtl::SameText(key, name)) return &value;
    return nullptr;
  };
  scope.exists = [](std::string_view path) { return path == "here.props" || path == "dir\\"; };
  return scope;
}

TEST(MsBuildCondition, Evaluates) {
  struct Row {
    const char* condition;
    bool holds;
  };
  const Row rows[] = {
      // no condition
      {"", true},
      // string equality, case-insensitive, properties inside quotes
      {"'$(Config)'=='Debug'", true},
      {" '$(Config)' == 'DEBUG' ", true},
      {"'$(Config)'!='Debug'", false},
      {"'$(Config)|$(Platform)'=='Debug|Win32'", true},
      {"'$(Missing)'==''", true},
      {"'$(missing)'!=''", false},
      {"'$(Sp)'=='Debug'", false},  // values are not trimmed
      {"'$(Escaped)'=='a;b'", true},
      // unquoted operands
      {"$(Config)==Debug", true},
      {"$(Config) == Release", false},
      {"Debug == '$(Config)'", true},
      // and / or / not, precedence and parentheses
      {"'$(Config)'=='Release' or '$(Cfg_2)'!=''", true},
      {"'$(Config)'=='Release' OR '$(Cfg_1)'!=''", false},
      {"'$(Base)'!='' and '$(Platform)'=='Win32'", true},
      {"'$(Base)'!='' AND '$(Platform)'=='Win64'", false},
      {"'a'=='a' or 'a'=='b' and 'b'=='c'", true},  // xbuild: left to right; "and" binds tighter
      {"('a'=='a' or 'a'=='b') and 'b'=='c'", false},
      {"!('$(Config)'=='Release')", true},
      {"!'$(Base)'", false},
      {"!!true", true},
      {"(('$(Platform)'=='Win32' and '$(Base)'=='true') or '$(Base_Win32)'!='')", true},
      // booleans
      {"true", true},
      {"'$(Base)'", true},
      {"$(Base) == 'on'", true},
      {"'yes' == 'TRUE'", true},
      {"'!false'", true},  // xbuild: refuses it; MSBuild's booleans include "!false"
      {"off", false},
      // numbers
      {"'1.0' == '1'", true},
      {"'$(Ver)' >= '12'", true},
      {"$(Ver) < 12.5", true},
      {"10 > 9", true},          // as numbers, not as text
      {"'$(Hex)' == 31", true},  // xbuild: compares text; MSBuild reads hexadecimal numbers
      {"-1 < 0", true},
      {"2 <= 2 and 3 >= 4", false},
      // functions
      {"Exists('here.props')", true},
      {"exists('gone.props')", false},
      {"Exists('')", false},
      {"Exists('$(Missing)')", false},
      {"!Exists('gone.props') and '$(Base)'!=''", true},
      {"Exists('here.props') == true", true},
      {"HasTrailingSlash('$(Dir)')", true},
      {"HasTrailingSlash('bin')", false},
      {"HASTRAILINGSLASH('a/')", true},
      // a property function or an item list stays text
      {"'$([System.IO.Path]::Combine(a,b))' != ''", true},
      {"'@(Compile)' == '@(Compile)'", true},
  };
  const ConditionScope scope = TestScope();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.condition);
    try {
      EXPECT_EQ(Condition::Parse(row.condition).Evaluate(scope), row.holds);
    } catch (const ConditionError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(MsBuildCondition, FaultsAreRefusedWithTheReasonAndThePlace) {
  struct Row {
    const char* condition;
    const char* message;
  };
  const Row rows[] = {
      // does not parse
      {"'$(Config)'=='Debug' or", "expected a value, found the end at character 24"},
      {"   ", "expected a value, found the end at character 4"},
      {"'$(Config)'='Debug'",
       "'=' where '==' was expected at character 12"},  // xbuild: takes it for "=="
      {"'$(Config)'=='Debug", "quoted string not closed at character 14"},  // xbuild: false
      {"('a'=='a'", "expected ')', found the end at character 10"},
      {"'a'=='a')", "expected 'and', 'or' or the end, found ')' at character 9"},
      {"'a' 'b'", "expected 'and', 'or' or the end, found a quoted string at character 5"},
      {"'a'=='b'=='c'", "expected 'and', 'or' or the end, found '==' at character 9"},
      {"and 'a'", "expected a value, found 'and' at character 1"},
      {"'$(A' == ''", ""},  // inside quotes: plain text, so this one parses
      {"$(A == ''", "$( not closed at character 1"},
      {"'a' # 'b'", "unexpected character '#' at character 5"},
      {"Missing('x')", "unknown function 'Missing' at character 1"},
      {"Exists('a', 'b')", "Exists takes one argument, given 2 at character 1"},
      {"Exists()", "Exists takes one argument, given 0 at character 1"},
      // parses, but a value cannot be used as the operator needs
      {"'$(Config)'", "'$(Config)' is \"Debug\", not a boolean (true or false) at character 1"},
      {"'$(Missing)' and true", "'$(Missing)' is \"\", not a boolean (true or false)"},
      {"'$(Config)' < 3", "'<' compares numbers, but '$(Config)' is \"Debug\" at character 1"},
      {"1 >= 'x'", "'>=' compares numbers, but 'x' is \"x\" at character 6"},
      {"Exists('here.props') < 2", "'<' compares numbers, but the test is \"true\" at character 1"},
  };
  const ConditionScope scope = TestScope();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.condition);
    try {
      Condition::Parse(row.condition).Evaluate(scope);
      EXPECT_STREQ(row.message, "") << "no fault";
    } catch (const ConditionError& e) {
      EXPECT_NE(std::string(row.message), "");
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(row.message).size()), row.message);
    }
  }
}

TEST(MsBuildCondition, DeepNestingIsRefusedAndLongChainsAreNot) {
  const ConditionScope scope = TestScope();
  std::string parens(64, '(');
  parens += "true" + std::string(64, ')');
  EXPECT_TRUE(Condition::Parse(parens).Evaluate(scope));
  EXPECT_THROW(Condition::Parse("(" + parens + ")"), ConditionError);
  try {
    Condition::Parse(std::string(65, '!') + "true");
    ADD_FAILURE() << "no fault";
  } catch (const ConditionError& e) {
    EXPECT_STREQ(e.what(), "nested more than 64 deep at character 65");
  }
  std::string chain = "true";
  for (int i = 0; i < 100000; ++i) chain += " and true";
  EXPECT_TRUE(Condition::Parse(chain).Evaluate(scope));
}

TEST(MsBuildCondition, OnlyTheSideThatDecidesIsEvaluated) {
  // As MSBuild does: "or" stops at a true left side, "and" at a false one, so a fault on the
  // other side does not show.
  const ConditionScope scope = TestScope();
  EXPECT_TRUE(Condition::Parse("true or '$(Config)'").Evaluate(scope));
  EXPECT_FALSE(Condition::Parse("false and '$(Config)' > 1").Evaluate(scope));
  EXPECT_THROW(Condition::Parse("false or '$(Config)'").Evaluate(scope), ConditionError);
}

TEST(MsBuildCondition, PropertyExpansion) {
  const ConditionScope scope = TestScope();
  struct Row {
    const char* text;
    const char* expanded;
  };
  const Row rows[] = {
      {"$(Config)\\$(Platform)", "Debug\\Win32"},
      {"$( Config )", "Debug"},
      {"$(Missing)x", "x"},
      {"$(Config", "$(Config"},
      {"$$(Config)", "$Debug"},
      {"$(1x)", "$(1x)"},
      {"$(Config.Length)", "$(Config.Length)"},
      {"%24(Config)", "%24(Config)"},  // escaped: not a reference
      {"a$(Registry:HKEY_LOCAL_MACHINE\\Software\\X@Path)b", "ab"},
      {"a$b$(Config)$", "a$bDebug$"},
      {"$", "$"},
      {"x$($(Config))", "x$(Debug)"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ExpandProperties(row.text, scope), row.expanded) << row.text;
  EXPECT_EQ(Unescape("a%3Bb%24%2x%"), "a;b$%2x%");
}

}  // namespace
}  // namespace projects::msbuild
