// After Save: another resource file the main source links that holds a manifest is an error
// box naming it (and is left as it is), and the program already built is told of in the
// messages: its own manifest applies until it is built again, or Windows may keep what it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "support/PeFixture.h"

namespace pkgtest {
namespace {

const char* const kMainSource = "Work\\Demo\\Demo.dpr";
const char* const kTarget = "Work\\Demo\\Demo.exe";
const std::string kEmbeds =
    "C:\\Work\\Demo\\Demo.exe, as last built, embeds a manifest of its own, which applies until "
    "the project is built again.";
const std::string kMayBeCached =
    "C:\\Work\\Demo\\Demo.exe embeds no manifest, but Windows may keep what it saw when the "
    "program last ran until the program is built again or its time changes.";

std::string MainSource(const std::string& directives) {
  return "program Demo;\r\n\r\nuses\r\n  Forms;\r\n\r\n{$R *.res}\r\n" + directives +
         "\r\nbegin\r\n  Application.Initialize;\r\n  Application.Run;\r\nend.\r\n";
}

struct LinkedCase {
  const char* what;
  std::string directives;               // after {$R *.res}, on line 7 on
  std::vector<std::string> resWith;     // resource files of C: holding a manifest
  std::vector<std::string> resWithout;  // and without
  std::vector<std::pair<std::string, std::string>> files;  // other files (scripts)
  std::string named;                                       // what the box names, "" for no box
  int line = 7;
};
void PrintTo(const LinkedCase& c, std::ostream* os) {
  *os << c.what;
}

class Linked : public ::testing::TestWithParam<LinkedCase> {};

TEST_P(Linked, ResourceFileWithAManifestIsAnErrorBoxNamingIt) {
  const LinkedCase& c = GetParam();
  Road s;
  s.OpenDemo("WithManifest", [&] {
    s.Disk().Write(kMainSource, MainSource(c.directives));
    for (const std::string& f : c.resWith) s.Disk().CopyRes("WithManifest", f);
    for (const std::string& f : c.resWithout) s.Disk().CopyRes("NoManifest", f);
    for (const auto& [name, bytes] : c.files) s.Disk().Write(name, bytes);
  });
  std::vector<std::string> linked = c.resWith;
  linked.insert(linked.end(), c.resWithout.begin(), c.resWithout.end());
  std::vector<std::string> before;
  for (const std::string& f : linked) before.push_back(s.Disk().Read(f));
  s.Run(c.named.empty() ? "%s" : "%s~");  // Enter answers the box
  // Saved all the same, and the linked file left as it was.
  EXPECT_EQ(s.Disk().Read("Work\\Demo\\Demo.exe.manifest"), ManifestTemplate());
  for (std::size_t i = 0; i < linked.size(); ++i)
    EXPECT_EQ(s.Disk().Read(linked[i]), before[i]) << linked[i];
  if (c.named.empty()) {
    EXPECT_EQ(s.Fronts(), std::vector<std::string>{"dialog"});
    return;
  }
  ASSERT_EQ(s.Fronts(), (std::vector<std::string>{"dialog", "Error"}));
  EXPECT_EQ(s.LastRun().Windows()[1].message,
            "The manifest in " + c.named +
                " applies, not the file just written (C:\\Work\\Demo\\Demo.exe.manifest): the "
                "main source links that resource file (line " +
                std::to_string(c.line) +
                "), and Windows takes the manifest built into the program over the file beside "
                "it. That file is not changed: remove the manifest from it, or the directive "
                "that links it.");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Linked,
    ::testing::Values(
        LinkedCase{"a second resource file with one",
                   "{$R Vista.res}",
                   {"Work\\Demo\\Vista.res"},
                   {},
                   {},
                   "C:\\Work\\Demo\\Vista.res"},
        LinkedCase{"one without", "{$R Vista.res}", {}, {"Work\\Demo\\Vista.res"}, {}, ""},
        LinkedCase{"named as the compiler resolves it: relative, no extension, any case",
                   "\r\n{$RESOURCE ..\\..\\Shared\\windowsxp}",
                   {"Shared\\WindowsXP.RES"},
                   {},
                   {},
                   "C:\\Shared\\windowsxp.res",
                   8},
        LinkedCase{"a script that gives a manifest entry",
                   "{$R 'Themes.res' 'Themes.rc'}",
                   {},
                   {"Work\\Demo\\Themes.res"},
                   {{"Work\\Demo\\Themes.rc", "1 24 \"Themes.manifest\"\r\n"}},
                   "C:\\Work\\Demo\\Themes.res (compiled from C:\\Work\\Demo\\Themes.rc)"},
        LinkedCase{"a script without one decides over the file compiled from it before",
                   "{$R 'Themes.res' 'Themes.rc'}",
                   {"Work\\Demo\\Themes.res"},
                   {},
                   {{"Work\\Demo\\Themes.rc", "MAINICON ICON \"Demo.ico\"\r\n"}},
                   ""},
        LinkedCase{"directives in comments and the project's own file are none",
                   "// {$R Vista.res}\r\n{ {$R Vista.res} }\r\n{$R Demo.res}",
                   {"Work\\Demo\\Vista.res"},
                   {},
                   {},
                   ""},
        LinkedCase{"a file that is not there", "{$R Missing.res}", {}, {}, {}, ""}));

TEST(LinkedResource, AMalformedFileIsALineNamingItNotABox) {
  Road s;
  s.OpenDemo("NoManifest", [&] {
    s.Disk().Write(kMainSource, MainSource("{$R Broken.res}"));
    s.Disk().Write("Work\\Demo\\Broken.res", std::string(40, '\xFF'));
  });
  s.Run("%s");
  EXPECT_EQ(s.Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(
      s.RunLogHas("C:\\Work\\Demo\\Broken.res could not be read to see whether it holds "
                  "a manifest: it is not a 32-bit resource file."));
}

struct BuiltCase {
  const char* what;
  std::string exe;      // "" for none built
  std::string message;  // the line expected, "" for none
};
void PrintTo(const BuiltCase& c, std::ostream* os) {
  *os << c.what;
}

class Built : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(Built, ProgramIsToldOfInTheMessagesAfterSave) {
  const BuiltCase& c = GetParam();
  Road s;
  s.OpenDemo("WithManifest", [&] {
    if (!c.exe.empty()) s.Disk().Write(kTarget, c.exe);
  });
  s.Run("%s");
  EXPECT_EQ(s.Fronts(), std::vector<std::string>{"dialog"});
  std::vector<std::string> told;
  for (const std::string& line : s.RunLog())
    if (line.starts_with("C:\\Work\\Demo\\Demo.exe")) told.push_back(line);
  EXPECT_EQ(told,
            c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  // Told after the save's steps: the project saved, saved for the rename, then once more.
  if (!c.message.empty()) {
    const std::vector<std::string> log = s.RunLog();
    const auto told = std::find(log.begin(), log.end(), c.message);
    EXPECT_EQ(std::count(log.begin(), told, "Saved project C:\\Work\\Demo\\Demo.dproj"), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Built,
    ::testing::Values(
        BuiltCase{"32-bit, embedding one",
                  testsupport::MakePe(false, {{24, 1, 1033, "<assembly/>"}}), kEmbeds},
        BuiltCase{"64-bit, embedding one", testsupport::MakePe(true, {{24, 1, 0, "<a/>"}}),
                  kEmbeds},
        BuiltCase{"only a library's manifest (name 2) is none of its own",
                  testsupport::MakePe(false, {{24, 2, 1033, "<a/>"}, {3, 1, 1033, "icon"}}),
                  kMayBeCached},
        BuiltCase{"without resources", testsupport::MakePe(true, {}), kMayBeCached},
        BuiltCase{"not built", "", ""},
        BuiltCase{"not a program", "MZ" + std::string(100, '\0'),
                  "C:\\Work\\Demo\\Demo.exe could not be read to see whether it holds a "
                  "manifest: it is not a Windows executable (no PE header)."}));

#if defined(RANVIK_CROSS_BUILT_32) || defined(RANVIK_CROSS_BUILT_64)
TEST(Built, ProgramsTheCrossCompilerBuiltAreReadAsWindowsReadsThem) {
  std::vector<std::pair<std::string, std::string>> cases;
#ifdef RANVIK_CROSS_BUILT_32
  cases.push_back({"WithManifest32", kEmbeds});
  cases.push_back({"NoManifest32", kMayBeCached});
#endif
#ifdef RANVIK_CROSS_BUILT_64
  cases.push_back({"WithManifest64", kEmbeds});
  cases.push_back({"NoManifest64", kMayBeCached});
#endif
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    Road s;
    s.OpenDemo("WithManifest", [&] {
      s.Disk().Write(kTarget, testsupport::ReadBytes(testsupport::BinaryDir() / "tests" /
                                                     "package" / "exe" / (name + ".exe")));
    });
    s.Run("%s");
    EXPECT_TRUE(s.RunLogHas(message));
  }
}
#endif

}  // namespace
}  // namespace pkgtest
