// The key-script parser: scripts that parse, as a readable list of steps, and scripts that do
// not, with the position and the fault.
#include <gtest/gtest.h>

#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "support/Throws.h"
#include "vcl/KeyScript.h"

using namespace vcl;

namespace {

std::string Describe(const ScriptStep& step) {
  if (std::holds_alternative<SnapshotStep>(step)) return "snapshot";
  const InputEvent& e = std::get<InputEvent>(step);
  if (auto* k = std::get_if<KeyInput>(&e)) {
    std::string s = "key " + std::to_string(k->key);
    if (k->key >= 'A' && k->key <= 'Z') s = std::string("key ") + static_cast<char>(k->key);
    if (k->shift.Contains(ssShift)) s += "+shift";
    if (k->shift.Contains(ssCtrl)) s += "+ctrl";
    if (k->shift.Contains(ssAlt)) s += "+alt";
    return s;
  }
  if (auto* c = std::get_if<CharInput>(&e)) return "char " + c->ch;
  if (auto* p = std::get_if<PasteInput>(&e)) return "paste " + p->text;
  if (auto* c = std::get_if<ClickControlInput>(&e))
    return (c->right ? "rclick " : "click ") + c->name;
  if (std::holds_alternative<CloseBoxInput>(e)) return "close";
  return "?";
}

// Each step, with " lost X" after one whose text lost characters X to the code page.
std::string DescribeAll(std::string_view script) {
  const KeyScript parsed = ParseKeyScript(script);
  std::string out;
  std::size_t lost = 0;
  for (std::size_t i = 0; i < parsed.steps.size(); ++i) {
    out += (out.empty() ? "" : ", ") + Describe(parsed.steps[i]);
    if (lost < parsed.lost.size() && parsed.lost[lost].step == i)
      out += " lost " + parsed.lost[lost++].characters;
  }
  EXPECT_EQ(lost, parsed.lost.size()) << "lost characters named for no step, or out of order";
  return out;
}

TEST(KeyScriptTest, ScriptsThatParse) {
  struct Row {
    const char* script;
    const char* steps;
  };
  const Row rows[] = {
      {"", ""},
      {"ab", "char a, char b"},
      {"{TAB}{tab 2}", "key 9, key 9, key 9"},
      {"~{ENTER}", "key 13, key 13"},
      {"{ESC}{BS}{DEL}", "key 27, key 8, key 46"},
      {"{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}{PGUP}{PGDN}",
       "key 38, key 40, key 37, key 39, key 36, key 35, key 33, key 34"},
      {"%s", "key S+alt"},
      {"%S", "key S+alt"},
      {"^{END}", "key 35+ctrl"},
      {"+{TAB}", "key 9+shift"},
      {"+a", "char A"},
      {"+%f", "key F+shift+alt"},
      {"^(ab)c", "key A+ctrl, key B+ctrl, char c"},
      {"^(a+b)", "key A+ctrl, key B+shift+ctrl"},
      {"(ab)", "char a, char b"},
      {"{+}{^}{%}{~}{(}{)}{{}{}}",
       "char +, char ^, char %, char ~, char (, char ), char {, char }"},
      {"{x 3}", "char x, char x, char x"},
      {"{TAB 0}", ""},
      {"{CLICK btnSave}{CLICK  OK }", "click btnSave, click OK"},
      {"{RCLICK txtText}{rclick a b}", "rclick txtText, rclick a b"},
      {"+{F10}{APPS}{f10}", "key 121+shift, key 93, key 121"},
      {"{CLOSE}{SNAPSHOT}", "close, snapshot"},
      {"{PASTE a {{}b{}} c}", "paste a {b} c"},
      {"{PASTE}", "paste "},
      {"{PASTE line one\nline two}", "paste line one\nline two"},
      {"a\nb\r\n~", "char a, char b, key 13"},
      {"% ", "key 32+alt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    EXPECT_EQ(DescribeAll(r.script), r.steps);
  }
}

TEST(KeyScriptTest, TypedTextIsConvertedToTheCodePage) {
  const testsupport::CodePageGuard codePage(1252);
  // What the code page lacks becomes "?" and is named, so the user can be told.
  EXPECT_EQ(DescribeAll("\xC3\xA9\xE2\x82\xAC\xE3\x81\x82"),
            "char \xE9, char \x80, char ? lost \xE3\x81\x82");
  // Bytes that start no UTF-8 character are typed as "?", never as raw code-page bytes; they
  // are no character to name.
  EXPECT_EQ(DescribeAll("\xC3x\xFF"), "char ?, char x, char ?");
  // A paste names each lost character once, in order; its own "?" and what the code page has
  // are not lost.
  EXPECT_EQ(DescribeAll("{PASTE \xD0\xB6?\xC3\xA9\xD0\xB9\xD0\xB6\xFF}"),
            "paste ??\xE9??? lost \xD0\xB6\xD0\xB9");
  EXPECT_EQ(DescribeAll("{PASTE a?\xC3\xA9}"), "paste a?\xE9");
  codePage.Set(932);
  EXPECT_EQ(DescribeAll("\xE3\x81\x82"), "char \x82\xA0");
  EXPECT_EQ(DescribeAll("\x83"
                        "A"),
            "char ?, char A");
  EXPECT_EQ(DescribeAll("{PASTE \xE3\x81\x82}"), "paste \x82\xA0");
  EXPECT_EQ(DescribeAll("{PASTE \xF0\x9F\x98\x80\xE3\x81\x82}"),
            "paste ?\x82\xA0 lost \xF0\x9F\x98\x80");
}

TEST(KeyScriptTest, ScriptsThatDoNotParse) {
  struct Row {
    const char* script;
    std::size_t position;
    const char* fault;
  };
  const Row rows[] = {
      {"ab{TABB}", 3, "unknown key name {TABB}"},
      {"{TAB", 1, "'{' is not closed"},
      {"{TAB\n}", 1, "'{' is not closed"},
      {"x{}", 2, "empty key name {}"},
      {"{TAB x}", 1, "invalid repeat count 'x'"},
      {"{TAB }", 1, "expected a count after {TAB "},
      {"{TAB -1}", 1, "invalid repeat count '-1'"},
      {"{TAB 5000}", 1, "repeat count 5000 is too large (at most 1000)"},
      {"{TAB 99999999999}", 1, "repeat count 99999999999 is too large (at most 1000)"},
      {"ab+", 3, "modifier + has nothing to apply to"},
      {"^)", 1, "modifier ^ has nothing to apply to"},
      {"^^a", 2, "modifier ^ given twice"},
      {"a)", 2, "')' without '('"},
      {"x^(ab", 3, "'(' is not closed"},
      {"a}", 2, "'}' without '{' (write {}} for the character)"},
      {"^-", 2, "a modifier cannot apply to '-'"},
      {"%{CLICK OK}", 2, "a modifier cannot apply to {CLICK}"},
      {"+{SNAPSHOT}", 2, "a modifier cannot apply to {SNAPSHOT}"},
      {"{CLICK}", 1, "{CLICK} needs the name of a control"},
      {"{CLICK  }", 1, "{CLICK} needs the name of a control"},
      {"{RCLICK}", 1, "{RCLICK} needs the name of a control"},
      {"^{RCLICK a}", 2, "a modifier cannot apply to {RCLICK}"},
      {"{PASTE abc", 1, "'{' is not closed"},
      {"{CLOSE 2x}", 1, "invalid repeat count '2x'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    if (const auto e = testsupport::Thrown<EKeyScriptError>([&] { ParseKeyScript(r.script); })) {
      EXPECT_EQ(e->Position(), r.position);
      EXPECT_EQ(e->Line(), 1);
      EXPECT_EQ(e->Column(), static_cast<int>(r.position));
      EXPECT_EQ(e->what(),
                "key script: line 1, column " + std::to_string(r.position) + ": " + r.fault);
    }
  }
}

TEST(KeyScriptTest, FaultsAreLocatedByLineAndColumn) {
  struct Row {
    const char* script;
    int line, column;
  } rows[] = {
      {"ab\n{TABB}", 2, 1},
      {"ab\r\n\r\n  x{TABB}", 3, 4},
      {"\u00e9\u00e9{TABB}", 1, 3},  // columns count characters, not bytes
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    if (const auto e = testsupport::Thrown<EKeyScriptError>([&] { ParseKeyScript(r.script); })) {
      EXPECT_EQ(e->Line(), r.line);
      EXPECT_EQ(e->Column(), r.column);
      EXPECT_EQ(e->Fault(), "unknown key name {TABB}");
    }
  }
}

TEST(KeyScriptTest, ExpansionIsBoundedAtParseTime) {
  // Each group holds a thousand steps: a few kilobytes would ask for gigabytes.
  std::string script;
  while (script.size() < 200000) script += "{TAB 1000}";
  if (const auto e = testsupport::Thrown<EKeyScriptError>([&] { ParseKeyScript(script); })) {
    EXPECT_EQ(e->Position(), kMaxKeyScriptSteps / 1000 * 10 + 1);
  }
  // Up to the bound is fine.
  std::string fits;
  for (std::size_t i = 0; i < kMaxKeyScriptSteps / 1000; ++i) fits += "{TAB 1000}";
  EXPECT_EQ(ParseKeyScript(fits).steps.size(), kMaxKeyScriptSteps);
}

TEST(KeyScriptTest, DeepGroupsAreRefusedNotRecursedInto) {
  const std::string script = std::string(10000, '(') + "a" + std::string(10000, ')');
  EXPECT_THROW(ParseKeyScript(script), EKeyScriptError);
}

}  // namespace
