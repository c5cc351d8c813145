// The add-in's bounded readers: the manifest entries of a .res and of an executable's resource
// directory, malformed files told apart from files without a manifest, and the resource
// directives of a main source and the scripts they name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "readers/PeReader.h"
#include "readers/ResReader.h"
#include "readers/ResourceDirectives.h"
#include "res/ResFile.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "support/PeFixture.h"

namespace pkgtest {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string DataOf(const std::string& file, const readers::ResManifest& m) {
  return file.substr(static_cast<std::size_t>(m.dataOffset), m.dataSize);
}

std::string CompiledRes(const std::string& name) {
  return testsupport::ReadBytes(testsupport::BinaryDir() / "tests" / "package" / "res" /
                                (name + ".res"));
}

// ---- .res ---------------------------------------------------------------------------------

TEST(ResReader, FindsTheCompiledManifestAndNothingInAFileWithout) {
  const std::string with = CompiledRes("WithManifest");
  const readers::ResScan scan = readers::ScanRes(readers::MemorySource(Bytes(with)));
  EXPECT_EQ(scan.error, "");
  ASSERT_EQ(scan.manifests.size(), 1u);
  const readers::ResManifest* m = scan.Find(1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->language, 9 | 1 << 10);
  EXPECT_EQ(DataOf(with, *m),
            testsupport::ReadBytes(testsupport::DataDir("package") / "Resources" / "Old.manifest"));
  const std::string without = CompiledRes("NoManifest");
  const readers::ResScan none = readers::ScanRes(readers::MemorySource(Bytes(without)));
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.manifests.empty());
}

TEST(ResReader, ReadsTextNamesAndEveryManifestEntry) {
  res::ResFile file;
  const auto add = [&](res::ResId type, res::ResId name, std::uint16_t lang, std::string data) {
    res::Entry e;
    e.type = type;
    e.name = name;
    e.languageId = lang;
    ASSERT_TRUE(file.Add(e, std::vector<std::uint8_t>(data.begin(), data.end())));
  };
  add(res::ResId::FromName(u"MANIFESTISH"), res::ResId::Ordinal(1), 0, "not one");
  add(res::ResId::Ordinal(24), res::ResId::FromName(u"2"), 7, "<renamed/>");
  add(res::ResId::Ordinal(24), res::ResId::Ordinal(1), 1033, "<odd>");
  const auto bytes = file.ToBytes();
  const std::string s(bytes.begin(), bytes.end());
  const readers::ResScan scan = readers::ScanRes(readers::MemorySource(Bytes(s)));
  EXPECT_EQ(scan.error, "");
  ASSERT_EQ(scan.manifests.size(), 2u);
  ASSERT_TRUE(scan.Find(u"2"));
  EXPECT_EQ(scan.Find(u"2")->language, 7);
  EXPECT_EQ(DataOf(s, *scan.Find(u"2")), "<renamed/>");
  // An odd size is padded to the next entry.
  EXPECT_EQ(DataOf(s, *scan.Find(1)), "<odd>");
  EXPECT_EQ(readers::ReadResManifest(readers::MemorySource(Bytes(s)), *scan.Find(1)).bytes,
            "<odd>");
}

TEST(ResReader, AMalformedFileIsAnErrorAndKeepsWhatCameBefore) {
  const std::string good = CompiledRes("WithManifest");
  const auto scan = [](const std::string& s) {
    return readers::ScanRes(readers::MemorySource(Bytes(s)));
  };
  EXPECT_NE(scan("").error, "");
  EXPECT_NE(scan(std::string(64, '\xFF')).error, "");  // 16-bit resources
  std::string badHeader = good;
  badHeader[38] = '\x7F';  // the second entry's header size
  EXPECT_NE(scan(badHeader).error, "");
  std::string pastEnd = good;
  pastEnd[35] = '\x7F';  // its data size
  EXPECT_NE(scan(pastEnd).error, "");
  // A manifest entry followed by a header cut short.
  const readers::ResScan cut = scan(good + std::string("\x10\0\0\0", 4));
  EXPECT_NE(cut.error, "");
  EXPECT_TRUE(cut.Find(1));
  // Every prefix of a good file reads without a fault beyond the cut.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    const readers::ResScan part = scan(good.substr(0, n));
    for (const readers::ResManifest& m : part.manifests) EXPECT_LE(m.dataOffset + m.dataSize, n);
  }
}

TEST(ResReader, AManifestLargerThanTheLimitIsNotRead) {
  readers::ResManifest huge{{1, {}}, 0, 32, 0xFFFFFFF0u};
  const std::string s(64, '\0');
  const readers::Piece piece = readers::ReadResManifest(readers::MemorySource(Bytes(s)), huge);
  EXPECT_NE(piece.error, "");
  EXPECT_TRUE(piece.bytes.empty());
}

// ---- executables ----------------------------------------------------------------------------

TEST(PeReader, FindsTheManifestOfA32And64BitExecutable) {
  for (const bool is64 : {false, true}) {
    SCOPED_TRACE(is64 ? "64-bit" : "32-bit");
    const std::string pe = testsupport::MakePe(
        is64, {{3, 1, 1033, "icon"}, {24, 1, 1033, "<assembly/>"}, {24, 2, 0, "<dll/>"}});
    const readers::PeScan scan = readers::ScanPe(readers::MemorySource(Bytes(pe)));
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(scan.is64, is64);
    ASSERT_EQ(scan.manifests.size(), 2u);
    ASSERT_TRUE(scan.Find(1));
    EXPECT_EQ(scan.Find(1)->language, 1033);
    EXPECT_EQ(readers::ReadPeManifest(readers::MemorySource(Bytes(pe)), *scan.Find(1)).bytes,
              "<assembly/>");
    const std::string plain = testsupport::MakePe(is64, {{3, 1, 1033, "icon"}});
    const readers::PeScan none = readers::ScanPe(readers::MemorySource(Bytes(plain)));
    EXPECT_EQ(none.error, "");
    EXPECT_TRUE(none.manifests.empty());
  }
}

TEST(PeReader, AMalformedExecutableIsAnError) {
  const std::string good = testsupport::MakePe(false, {{24, 1, 1033, "<assembly/>"}});
  const auto error = [](std::string s) {
    return readers::ScanPe(readers::MemorySource(Bytes(s))).error;
  };
  EXPECT_NE(error("MZ"), "");
  EXPECT_NE(error(std::string(4096, 'A')), "");
  std::string farHeader = good;
  farHeader[0x3F] = '\x7F';  // e_lfanew far past the end
  EXPECT_NE(error(farHeader), "");
  std::string badMagic = good;
  badMagic[0x58] = '\x99';
  EXPECT_NE(error(badMagic), "");
  std::string tooManySections = good;
  tooManySections[0x47] = '\x7F';
  EXPECT_NE(error(tooManySections), "");
  std::string treeOutside = good;
  treeOutside[0x58 + 96 + 16 + 1] = '\x7F';  // the resource directory's address
  EXPECT_NE(error(treeOutside), "");
  std::string hugeDirectory = good;
  hugeDirectory[0x200 + 13] = '\x7F';  // the root's count of named entries
  EXPECT_NE(error(hugeDirectory), "");
  // Every prefix: an error or no manifest, and what is found lies inside it.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const readers::PeScan part = readers::ScanPe(
        readers::MemorySource(std::span(reinterpret_cast<const std::uint8_t*>(good.data()), n)));
    for (const readers::ResManifest& m : part.manifests) EXPECT_LE(m.dataOffset + m.dataSize, n);
    EXPECT_TRUE(!part.error.empty() || n >= 0x200 + 16) << n;
  }
}

// ---- directives -------------------------------------------------------------------------------

struct DirectiveCase {
  const char* what;
  std::string source;
  std::vector<std::string> found;  // "resource|script@line"
};
void PrintTo(const DirectiveCase& c, std::ostream* os) {
  *os << c.what;
}

class Directives : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(Directives, AreFoundWhereTheCompilerSeesThem) {
  std::vector<std::string> got;
  for (const readers::ResourceDirective& d : readers::FindResourceDirectives(GetParam().source))
    got.push_back(d.resource + "|" + d.script + "@" + std::to_string(d.line));
  EXPECT_EQ(got, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Directives,
    ::testing::Values(
        DirectiveCase{"the project's own", "program P;\n{$R *.res}\nbegin end.", {"*.res|@2"}},
        DirectiveCase{"both spellings, any case",
                      "{$R ..\\WindowsXP.RES}\n{$resource Vista.res}{$r manifest}",
                      {"..\\WindowsXP.RES|@1", "Vista.res|@2", "manifest|@2"}},
        DirectiveCase{"the two-name form, quoted",
                      "{$R 'My App.res' 'My App.rc'}",
                      {"My App.res|My App.rc@1"}},
        DirectiveCase{"the other comment bracket", "(*$R x.res*)", {"x.res|@1"}},
        DirectiveCase{"switches and other directives are none",
                      "{$R+}{$R-,I-}{$RANGECHECKS ON}{$REALCOMPATIBILITY ON}{$R}{$I inc.pas}",
                      {}},
        DirectiveCase{"comments and strings hide them",
                      "// {$R a.res}\n{ {$R b.res} }\n(* {$R c.res} *)\n"
                      "s := '{$R d.res}';\ns := 'it''s {$R e.res}';\n{$R f.res}",
                      {"f.res|@6"}},
        DirectiveCase{
            "a comment over lines counts them", "{\n\n}\n(*\n*)\n{$R g.res}", {"g.res|@6"}},
        DirectiveCase{
            "an unclosed comment ends the text", "{$R h.res}\n{ {$R i.res}", {"h.res|@1"}},
        DirectiveCase{
            "a string open at the line's end ends there", "s := 'abc\n{$R j.res}", {"j.res|@2"}}));

TEST(Directives, ASecondByteOfADoubleByteCharacterClosesNothing) {
  const testsupport::CodePageGuard cp(932);
  // "\x83}" is one character in code page 932: the comment goes on to the next brace; a quote
  // can follow no lead byte, so "\x83'" still ends the string.
  const std::string source =
      "{ \x83} {$R hidden.res} }\r\ns := '\x83''{$R too.res}';\r\n{$R '\x95\x5C.res'}";
  std::vector<std::string> got;
  for (const auto& d : readers::FindResourceDirectives(source, &rtl::IsDBCSLeadByte))
    got.push_back(d.resource);
  EXPECT_EQ(got, std::vector<std::string>{"\x95\x5C.res"});
  // Read byte by byte, the same text shows the directive the comment hides.
  EXPECT_EQ(readers::FindResourceDirectives(source).front().resource, "hidden.res");
}

struct ScriptCase {
  const char* what;
  std::string script;
  bool manifest;
};
void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.what;
}

class Script : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Script, NamesAManifestEntryOnlyAsTheCompilerReadsOne) {
  EXPECT_EQ(readers::ScriptHasManifest(GetParam().script), GetParam().manifest);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Script,
    ::testing::Values(
        ScriptCase{"by number", "1 24 \"app.manifest\"", true},
        ScriptCase{"by name", "#include <winuser.h>\r\n1 RT_MANIFEST \"app.manifest\"\r\n", true},
        ScriptCase{"the loader's constant",
                   "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"x.manifest\"", true},
        ScriptCase{"after other resources", "MAINICON ICON \"a.ico\"\n  1 24 \"m.xml\"", true},
        ScriptCase{"another name", "2 24 \"dll.manifest\"", false},
        ScriptCase{"another type", "1 ICON \"a.ico\"\n1 VERSIONINFO", false},
        ScriptCase{"in comments", "// 1 24 \"a\"\n/* 1 24 \"b\"\n*/", false},
        ScriptCase{"a preprocessor line", "#define M 1 24 \\\n 1 24", false},
        ScriptCase{"inside a string", "STRINGTABLE { 1, \"1 24 x\" }", false}));

}  // namespace
}  // namespace pkgtest
