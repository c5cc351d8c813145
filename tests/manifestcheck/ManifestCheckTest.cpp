// The checker's table: every kind of manifest Windows refuses, each beside a near miss it takes,
// the settings it ignores, the places the faults name, and the texts it leaves unchecked.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "manifestcheck/ManifestCheck.h"
#include "support/ManifestTemplate.h"

namespace {

using manifestcheck::CheckManifest;
using manifestcheck::Verdict;

// A manifest around `body`, the application's identity and the root given.
std::string Manifest(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n" +
         body + "\r\n</assembly>\r\n";
}
std::string Identity(const std::string& attributes) {
  return "<assemblyIdentity " + attributes + "/>";
}
std::string Dependency(const std::string& attributes) {
  return "<dependency><dependentAssembly>" + Identity(attributes) +
         "</dependentAssembly></dependency>";
}
std::string Level(const std::string& attributes, const std::string& ns = "asm.v3") {
  return "<trustInfo xmlns=\"urn:schemas-microsoft-com:" + ns +
         "\"><security><requestedPrivileges><requestedExecutionLevel " + attributes +
         "/></requestedPrivileges></security></trustInfo>";
}
std::string Settings(int year, const std::string& element) {
  return "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings "
         "xmlns:ws=\"http://schemas.microsoft.com/SMI/" +
         std::to_string(year) + "/WindowsSettings\">" + element +
         "</windowsSettings></application>";
}
// A manifest in UTF-16 little-endian after its byte-order mark, from ASCII text.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}
// The declaration given, then a manifest Windows takes.
std::string Declared(const std::string& declaration) {
  return declaration +
         "\r\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>";
}
const std::string kControls =
    "type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" language=\"*\" "
    "processorArchitecture=\"*\" ";

struct Row {
  const char* name;
  std::string text;
  std::string fault;  // part of the first refusal's text; empty: Windows takes it
};
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

class Table : public ::testing::TestWithParam<Row> {};

TEST_P(Table, RefusesWhatWindowsRefusesAndTakesTheNearMiss) {
  const Row& row = GetParam();
  const manifestcheck::Report report = CheckManifest(row.text);
  EXPECT_EQ(report.notChecked, "");
  const manifestcheck::Finding* first = report.FirstRefusal();
  if (row.fault.empty()) {
    EXPECT_EQ(first, nullptr) << first->line << ":" << first->column << ": " << first->what;
  } else {
    ASSERT_NE(first, nullptr) << row.text;
    EXPECT_NE(first->what.find(row.fault), std::string::npos) << first->what;
  }
}

const std::string kOk = Identity("type=\"win32\" name=\"App\" version=\"1.0.0.0\"");

INSTANTIATE_TEST_SUITE_P(
    Rows, Table,
    ::testing::Values(
        // Well-formedness, as a conforming parser with namespaces judges it. Elements of no
        // namespace Windows knows stand in for any markup.
        Row{"UnclosedElement", Manifest("<dependency>"), "</assembly> does not match <dependency>"},
        Row{"UnclosedRoot", Manifest(kOk).substr(0, Manifest(kOk).rfind("</assembly>")),
            "the text ends while <assembly> is still open"},
        Row{"ClosedElement", Manifest("<dependency></dependency>"), ""},
        Row{"CrossedElements", Manifest("<a xmlns=\"urn:x\"><b></a></b>"),
            "</a> does not match <b>"},
        Row{"NestedElements", Manifest("<a xmlns=\"urn:x\"><b></b></a>"), ""},
        Row{"DuplicateAttribute", Manifest("<a xmlns=\"urn:x\" x=\"1\" x=\"2\"/>"),
            "x appears twice"},
        Row{"DuplicateAttributeThroughTwoPrefixes",
            Manifest(
                "<a xmlns=\"urn:x\" xmlns:p=\"urn:y\" xmlns:q=\"urn:y\" p:x=\"1\" q:x=\"2\"/>"),
            "have the same name in the same namespace"},
        Row{"TwoAttributes",
            Manifest(
                "<a xmlns=\"urn:x\" xmlns:p=\"urn:y\" xmlns:q=\"urn:z\" p:x=\"1\" q:x=\"2\"/>"),
            ""},
        Row{"TextAfterTheRoot", Manifest(kOk) + "trailing", "text after the root element"},
        Row{"CommentAfterTheRoot", Manifest(kOk) + "<!-- trailing -->\r\n", ""},
        Row{"SecondElement", Manifest(kOk) + "<assembly/>", "a second element after the root"},
        Row{"UndeclaredPrefix", Manifest("<v3:trustInfo/>"), "prefix v3 of <v3:trustInfo>"},
        Row{"DeclaredPrefix",
            Manifest("<v3:trustInfo xmlns:v3=\"urn:schemas-microsoft-com:asm.v3\"/>"), ""},
        Row{"UndeclaredAttributePrefix", Manifest("<a xmlns=\"urn:x\" p:x=\"1\"/>"),
            "prefix p of the attribute p:x"},
        Row{"XmlPrefixBoundElsewhere", Manifest("<a xmlns=\"urn:x\" xmlns:xml=\"urn:x\"/>"),
            "the prefix xml stands for"},
        Row{"XmlPrefixBoundToItsOwn",
            Manifest("<a xmlns=\"urn:x\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" "
                     "xml:lang=\"en\"/>"),
            ""},
        Row{"TwoColons", Manifest("<a:b:c xmlns:a=\"urn:x\"/>"), "more than one colon"},
        Row{"OneColon", Manifest("<a:bc xmlns:a=\"urn:x\"/>"), ""},
        Row{"BareAmpersand", Manifest("<a xmlns=\"urn:x\" x=\"this & that\"/>"),
            "\"&\" that starts no"},
        Row{"UnknownReference", Manifest("<a xmlns=\"urn:x\">&nbsp;</a>"),
            "\"&nbsp;\" is no reference"},
        Row{"EscapedAmpersand",
            Manifest("<a xmlns=\"urn:x\" x=\"this &amp; that &#233; &#xE9;\"/>"), ""},
        Row{"LessThanInAValue", Manifest("<a xmlns=\"urn:x\" x=\"1<2\"/>"),
            "\"<\" where XML does not allow it"},
        Row{"ControlCharacter", Manifest("<a xmlns=\"urn:x\">\x01</a>"), "U+0001 is not allowed"},
        Row{"NotXmlAtAll", "x", "text before the root element"},
        // Comments.
        Row{"UnclosedComment", Manifest("<!-- never closed"), "comment that is never closed"},
        Row{"DoubleHyphenInAComment", Manifest("<!-- one -- two -->"), "\"--\" inside a comment"},
        Row{"HyphensApartInAComment", Manifest("<!-- one - - two -> - -->"), ""},
        Row{"CommentEndingInThreeHyphens", Manifest("<!-- one --->"), "\"--\" inside a comment"},
        // The XML declaration: lower-case <?xml at the very start, version 1.0, then encoding,
        // then standalone yes or no, nothing else, closed by ?>.
        Row{"DeclarationNotFirst", "\r\n" + Manifest(kOk), "must stand at the very start"},
        Row{"NoDeclaration",
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>", ""},
        Row{"DeclarationInUpperCase", Declared("<?XML version=\"1.0\"?>"), "in lower case"},
        Row{"DeclarationOfVersion11", Declared("<?xml version=\"1.1\"?>"),
            "version is \"1.1\", not 1.0"},
        Row{"DeclarationWithoutVersion", Declared("<?xml encoding=\"UTF-8\"?>"),
            "names encoding before its version"},
        Row{"DeclarationWithAGluedName", Declared("<?xml encwindows-1252=\"UTF-8\"?>"),
            "\"encwindows-1252\", which is none of version, encoding and standalone"},
        Row{"DeclarationWithAnUnknownName", Declared("<?xml version=\"1.0\" lang=\"en\"?>"),
            "\"lang\", which is none of"},
        Row{"DeclarationNamingItsEncodingTwice",
            Declared("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-8\"?>"),
            "names encoding again or out of order"},
        Row{"DeclarationOutOfOrder",
            Declared("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>"),
            "names encoding again or out of order"},
        Row{"StandaloneMaybe", Declared("<?xml version=\"1.0\" standalone=\"maybe\"?>"),
            "standalone=\"maybe\" in the XML declaration is not yes or no"},
        Row{"StandaloneNo",
            Declared("<?xml version='1.0' encoding='windows-1252' standalone='no' ?>"), ""},
        Row{"DeclarationNoBlankBetween", Declared("<?xml version=\"1.0\"encoding=\"UTF-8\"?>"),
            "no blank before encoding"},
        // Never closed: said so, not taken for the text after it not being UTF-8.
        Row{"DeclarationNeverClosed",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"\r\n<assembly xmlns=\"urn:schemas-"
            "microsoft-com:asm.v1\" manifestVersion=\"1.0\"><!-- caf\xe9 --></assembly>",
            "the XML declaration is never closed by \"?>\""},
        // Encoding.
        Row{"Latin1BytesDeclaredUtf8", Manifest("<!-- caf\xe9 -->"),
            "byte 0xE9: the text is not UTF-8"},
        Row{"Utf8BytesDeclaredUtf8", Manifest("<!-- caf\xc3\xa9 -->"), ""},
        Row{"Latin1BytesUndeclared",
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
            "<!-- caf\xe9 --></assembly>",
            "without an encoding"},
        Row{"Latin1BytesDeclaredLatin1",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
            "<!-- caf\xe9 --></assembly>",
            ""},
        Row{"ShiftJisBrokenPair",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
            "<!-- \x83\x0a --></assembly>",
            "is not a character of Shift_JIS"},
        Row{"ShiftJisPair",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
            "<!-- \x83\x41 --></assembly>",
            ""},
        Row{"Utf16Declared",
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><assembly "
            "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>",
            "but the text is 8-bit"},
        Row{"Utf8BomDeclaredUtf8", "\xEF\xBB\xBF" + Manifest(kOk), ""},
        Row{"Utf16WithItsMark",
            Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                  Manifest(kOk).substr(Manifest(kOk).find('<', 1))),
            ""},
        Row{"Utf16WithItsMarkDeclaredLatin1",
            Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><assembly "
                  "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>"),
            "UTF-16 little-endian byte-order mark, but its declaration names"},
        Row{"Utf16Typo",
            Utf16("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.1\"/>"),
            "manifestVersion \"1.1\""},
        Row{"Utf8BomDeclaredLatin1",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><assembly "
            "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>",
            "UTF-8 byte-order mark"},
        // The root.
        Row{"RootInNoNamespace", "<assembly manifestVersion=\"1.0\"/>",
            "Windows takes only <assembly>"},
        Row{"RootInAsmV2",
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v2\" manifestVersion=\"1.0\"/>",
            "in the namespace \"urn:schemas-microsoft-com:asm.v2\""},
        Row{"RootInAsmV3",
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v3\" manifestVersion=\"1.0\"/>",
            "in the namespace \"urn:schemas-microsoft-com:asm.v3\""},
        Row{"RootOfAnotherName",
            "<assemblies xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>",
            "the root element is <assemblies>"},
        Row{"RootThroughAPrefix",
            "<asm:assembly xmlns:asm=\"urn:schemas-microsoft-com:asm.v1\" "
            "manifestVersion=\"1.0\"/>",
            ""},
        Row{"RootThroughAPrefixUnderAnotherDefault",
            "<asm:assembly xmlns:asm=\"urn:schemas-microsoft-com:asm.v1\" "
            "xmlns=\"urn:schemas-microsoft-com:asm.v2\" manifestVersion=\"1.0\"/>",
            "declares the default namespace \"urn:schemas-microsoft-com:asm.v2\""},
        Row{"RootThroughAPrefixUnderItsOwnDefault",
            "<asm:assembly xmlns:asm=\"urn:schemas-microsoft-com:asm.v1\" "
            "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
            "xmlns=\"urn:schemas-microsoft-com:asm.v2\"/></asm:assembly>",
            ""},
        Row{"ManifestVersion2",
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"2.0\"/>",
            "manifestVersion \"2.0\" is not 1.0"},
        Row{"NoManifestVersion", "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"/>",
            "has no manifestVersion"},
        // The application's identity and a dependency's.
        Row{"IdentityWithoutName", Manifest(Identity("type=\"win32\" version=\"1.0.0.0\"")),
            "has no name"},
        Row{"IdentityWithAnEmptyName", Manifest(Identity("name=\"\" version=\"1.0.0.0\"")),
            "has no name"},
        Row{"IdentityWithABlankName", Manifest(Identity("name=\" \t \" version=\"1.0.0.0\"")),
            "has no name"},
        Row{"IdentityWithAOneLetterName", Manifest(Identity("name=\"A\" version=\"1.0.0.0\"")), ""},
        Row{"IdentityOfTypeWin32InCapitals",
            Manifest(Identity("type=\"Win32\" name=\"App\" version=\"1.0.0.0\"")), ""},
        Row{"ThreePartVersion", Manifest(Identity("type=\"win32\" name=\"App\" version=\"1.0.0\"")),
            "\"1.0.0\" is not four numbers"},
        Row{"VersionPartTooLarge",
            Manifest(Identity("type=\"win32\" name=\"App\" version=\"1.0.0.65536\"")),
            "is not four numbers"},
        Row{"LargestVersion",
            Manifest(Identity("type=\"win32\" name=\"App\" version=\"65535.65535.0.0\"")), ""},
        Row{"NoVersion", Manifest(Identity("type=\"win32\" name=\"App\"")), "has no version"},
        Row{"TypeWin64", Manifest(Identity("type=\"win64\" name=\"App\" version=\"1.0.0.0\"")),
            "type \"win64\" is not win32"},
        Row{"UnknownArchitecture",
            Manifest(Identity("name=\"App\" version=\"1.0.0.0\" processorArchitecture=\"x64\"")),
            "processorArchitecture \"x64\""},
        Row{"ArchitectureInAnyCase",
            Manifest(Identity("name=\"App\" version=\"1.0.0.0\" processorArchitecture=\"AMD64\"") +
                     Dependency(kControls +
                                "version=\"6.0.0.0\" publicKeyToken=\"6595B64144CCF1DF\"")),
            ""},
        Row{"ShortPublicKeyToken",
            Manifest(
                Identity("name=\"App\" version=\"1.0.0.0\" publicKeyToken=\"6595b64144ccf1d\"")),
            "is not 16 hexadecimal digits"},
        Row{"PublicKeyTokenOf17Digits",
            Manifest(
                Identity("name=\"App\" version=\"1.0.0.0\" publicKeyToken=\"6595b64144ccf1df0\"")),
            "is not 16 hexadecimal digits"},
        Row{"PublicKeyTokenOf16NonHexCharacters",
            Manifest(
                Identity("name=\"App\" version=\"1.0.0.0\" publicKeyToken=\"6595b64144ccf1dg\"")),
            "is not 16 hexadecimal digits"},
        Row{"PublicKeyTokenOf16HexDigits",
            Manifest(
                Identity("name=\"App\" version=\"1.0.0.0\" publicKeyToken=\"0123456789ABCDEF\"")),
            ""},
        Row{"UnknownAttribute",
            Manifest(Identity("name=\"App\" version=\"1.0.0.0\" description=\"x\"")),
            "does not know the attribute description"},
        Row{"IdentityAfterTheDependency",
            Manifest(Dependency(kControls +
                                "version=\"6.0.0.0\" publicKeyToken=\"6595b64144ccf1df\"") +
                     kOk),
            ""},
        Row{"DependencyWithoutName", Manifest(Dependency("type=\"win32\" version=\"1.0.0.0\"")),
            "has no name"},
        // Elevation.
        Row{"MisspeltLevel", Manifest(Level("level=\"requireAdministator\"")),
            "level \"requireAdministator\""},
        Row{"AsInvoker", Manifest(Level("level=\"asInvoker\" uiAccess=\"false\"")), ""},
        Row{"UiAccessYes", Manifest(Level("level=\"asInvoker\" uiAccess=\"yes\"")),
            "uiAccess \"yes\" is not true or false"},
        Row{"UiAccessTrue",
            Manifest(Level("level=\"highestAvailable\" uiAccess=\"true\"", "asm.v2")), ""},
        Row{"NoLevel", Manifest(Level("uiAccess=\"false\"")), "has no level"},
        Row{"TwoLevels",
            Manifest("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security>"
                     "<requestedPrivileges><requestedExecutionLevel level=\"asInvoker\"/>"
                     "<requestedExecutionLevel level=\"requireAdministrator\"/>"
                     "</requestedPrivileges></security></trustInfo>"),
            "a second <requestedExecutionLevel>"},
        Row{"TwoRequestedPrivileges",
            Manifest("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security>"
                     "<requestedPrivileges><requestedExecutionLevel level=\"asInvoker\"/>"
                     "</requestedPrivileges><requestedPrivileges/></security></trustInfo>"),
            "a second <requestedPrivileges>"},
        Row{"OneRequestedPrivilegesAndOneInAComment",
            Manifest(Level("level=\"asInvoker\"") +
                     "<!-- <trustInfo><security><requestedPrivileges/></security></trustInfo> -->"),
            ""},
        Row{"OneLevelAndOneInAComment",
            Manifest(Level("level=\"requireAdministrator\"") +
                     "<!-- <requestedExecutionLevel level=\"asInvoker\"/> -->"),
            ""},
        // The common controls.
        Row{"CommonControls5",
            Manifest(Dependency(kControls +
                                "version=\"5.82.0.0\" publicKeyToken=\"6595b64144ccf1df\"")),
            "only in version 6.0.0.0"},
        Row{"CommonControls601",
            Manifest(Dependency(kControls +
                                "version=\"6.0.1.0\" publicKeyToken=\"6595b64144ccf1df\"")),
            "only in version 6.0.0.0, not 6.0.1.0"},
        Row{"CommonControls6",
            Manifest(Dependency(kControls +
                                "version=\"6.0.0.0\" publicKeyToken=\"6595b64144ccf1df\"")),
            ""},
        Row{"CommonControls6WithLeadingZeros",
            Manifest(Dependency(kControls +
                                "version=\"06.0.0.00\" publicKeyToken=\"6595b64144ccf1df\"")),
            ""},
        Row{"CommonControls60",
            Manifest(Dependency(kControls +
                                "version=\"60.0.0.0\" publicKeyToken=\"6595b64144ccf1df\"")),
            "only in version 6.0.0.0, not 60.0.0.0"},
        Row{"CommonControlsOtherToken",
            Manifest(Dependency(kControls +
                                "version=\"6.0.0.0\" publicKeyToken=\"1fc8b3b9a1e18e3b\"")),
            "is not the common controls'"},
        Row{"CommonControlsNoToken", Manifest(Dependency(kControls + "version=\"6.0.0.0\"")),
            "has no publicKeyToken"},
        Row{"OtherLibraryVersion5",
            Manifest(Dependency("type=\"win32\" name=\"Contoso.Widgets\" version=\"5.82.0.0\" "
                                "publicKeyToken=\"1fc8b3b9a1e18e3b\"")),
            ""},
        // Elements of asm.v1 Windows does not know where they stand; names are case-sensitive.
        Row{"IdentityInCapitals",
            Manifest("<AssemblyIdentity type=\"win32\" name=\"App\" version=\"1.0.0.0\"/>"),
            "does not know <AssemblyIdentity> as a child of <assembly>"},
        Row{"UnknownChildOfTheAssembly", Manifest("<settings/>"),
            "does not know <settings> as a child of <assembly>"},
        Row{"ForeignChildOfTheAssembly", Manifest("<settings xmlns=\"urn:example:app\"/>"), ""},
        Row{"KnownChildrenOfTheAssembly",
            Manifest("<noInherit/>" + kOk + "<description>App</description><file name=\"a.dll\"/>"),
            ""},
        Row{"ApplicationOfAsmV3ThroughAPrefix",
            Manifest("<asmv3:application xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\">"
                     "<asmv3:anything/></asmv3:application>"),
            ""},
        Row{"UnknownChildOfADependency", Manifest("<dependency><dependentassembly/></dependency>"),
            "does not know <dependentassembly> as a child of <dependency>"},
        Row{"UnknownChildOfADependentAssembly",
            Manifest("<dependency><dependentAssembly><assemblyidentity name=\"A\" "
                     "version=\"1.0.0.0\"/></dependentAssembly></dependency>"),
            "does not know <assemblyidentity> as a child of <dependentAssembly>"},
        Row{"BindingRedirectInADependentAssembly",
            Manifest("<dependency><dependentAssembly>" +
                     Identity("name=\"Contoso.Widgets\" version=\"2.0.0.0\"") +
                     "<bindingRedirect oldVersion=\"1.0.0.0\" newVersion=\"2.0.0.0\"/>"
                     "</dependentAssembly></dependency>"),
            ""},
        // Each DLL, COM class, type library, proxy interface and window class once: the loader
        // refuses a key declared twice.
        Row{"TwoFilesOfOneName", Manifest("<file name=\"core.dll\"/><file name=\"CORE.DLL\"/>"),
            "a second file \"CORE.DLL\""},
        Row{"TwoFiles", Manifest("<file name=\"core.dll\"/><file name=\"core2.dll\"/>"), ""},
        Row{"TwoComClassesOfOneClsid",
            Manifest("<file name=\"a.dll\"><comClass clsid=\"{6C2A8F9E-3B1D-4C5E-9A7F-"
                     "2D4B6E8A0C13}\"/></file><file name=\"b.dll\"><comClass clsid=\"{6c2a8f9e-"
                     "3b1d-4c5e-9a7f-2d4b6e8a0c13}\"/></file>"),
            "a second COM class"},
        Row{"ComClassesOfTwoClsids",
            Manifest("<file name=\"a.dll\"><comClass clsid=\"{6C2A8F9E-3B1D-4C5E-9A7F-"
                     "2D4B6E8A0C13}\"/><comClass clsid=\"{6C2A8F9E-3B1D-4C5E-9A7F-2D4B6E8A0C14}\"/>"
                     "</file>"),
            ""},
        Row{"TwoTypeLibrariesOfOneId",
            Manifest("<file name=\"a.dll\"><typelib tlbid=\"{0E4B7A9C-1D2F-4A6B-8C3E-5F7A9B1C2D40}"
                     "\" version=\"1.0\" helpdir=\"\"/><typelib tlbid=\"{0E4B7A9C-1D2F-4A6B-8C3E-"
                     "5F7A9B1C2D40}\" version=\"2.0\" helpdir=\"\"/></file>"),
            "a second type library"},
        Row{"ProxyInterfaceInTheFileAndOutside",
            Manifest("<file name=\"a.dll\"><comInterfaceProxyStub iid=\"{9A1B2C3D-4E5F-4061-8273-"
                     "94A5B6C7D8E9}\" name=\"IEvents\"/></file><comInterfaceExternalProxyStub "
                     "iid=\"{9a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9}\" name=\"IEvents\"/>"),
            "a second proxy interface"},
        Row{"TwoWindowClassesOfOneName",
            Manifest("<file name=\"a.dll\"><windowClass>ChartPane</windowClass></file>"
                     "<file name=\"b.dll\"><windowClass> ChartPane </windowClass></file>"),
            "a second window class \"ChartPane\""},
        Row{"TwoWindowClasses",
            Manifest("<file name=\"a.dll\"><windowClass>ChartPane</windowClass>"
                     "<windowClass>ChartLegend</windowClass></file>"),
            ""},
        Row{"TwoActivatableClassesOfOneName",
            Manifest(
                "<file name=\"a.dll\"><activatableClass name=\"Tailspin.Clock\" "
                "threadingModel=\"both\" xmlns=\"urn:schemas-microsoft-com:winrt.v1\"/></file>"
                "<file name=\"b.dll\"><activatableClass name=\"Tailspin.Clock\" "
                "threadingModel=\"sta\" xmlns=\"urn:schemas-microsoft-com:winrt.v1\"/></file>"),
            "a second activatable class \"Tailspin.Clock\""},
        Row{"TwoActivatableClasses",
            Manifest("<file name=\"a.dll\"><activatableClass name=\"Tailspin.Clock\" "
                     "threadingModel=\"both\" xmlns=\"urn:schemas-microsoft-com:winrt.v1\"/>"
                     "<activatableClass name=\"Tailspin.Timer\" threadingModel=\"both\" "
                     "xmlns=\"urn:schemas-microsoft-com:winrt.v1\"/></file>"),
            ""},
        Row{"TwoFilesOfOneNameInAForeignNamespace",
            Manifest("<x:file xmlns:x=\"urn:example\" name=\"a.dll\"/><x:file "
                     "xmlns:x=\"urn:example\" name=\"a.dll\"/>"),
            ""},
        Row{"UnknownChildBelowAnUnknownElementIsNotLookedAt",
            Manifest("<x:settings xmlns:x=\"urn:example\"><Whatever "
                     "xmlns=\"urn:schemas-microsoft-com:asm.v1\"/></x:settings>"),
            ""},
        // A setting Windows knows, in another of its settings namespaces: not registered there,
        // and the manifest is refused.
        Row{"ActiveCodePageInThe2016Namespace",
            Manifest(Settings(2016, "<ws:activeCodePage>UTF-8</ws:activeCodePage>")),
            "no setting <activeCodePage> in the namespace http://schemas.microsoft.com/SMI/2016/"},
        Row{"ActiveCodePageInThe2019Namespace",
            Manifest(Settings(2019, "<ws:activeCodePage>UTF-8</ws:activeCodePage>")), ""},
        Row{"DpiAwarenessInThe2005Namespace",
            Manifest(Settings(2005, "<ws:dpiAwareness>PerMonitorV2</ws:dpiAwareness>")),
            "no setting <dpiAwareness>"},
        Row{"DpiAwareInThe2011Namespace",
            Manifest(Settings(2011, "<ws:dpiAware>true</ws:dpiAware>")), "no setting <dpiAware>"},
        Row{"LongPathAwareInThe2020Namespace",
            Manifest(Settings(2020, "<ws:longPathAware>true</ws:longPathAware>")),
            "no setting <longPathAware>"},
        Row{"AutoElevateInThe2016Namespace",
            Manifest(Settings(2016, "<ws:autoElevate>false</ws:autoElevate>")),
            "no setting <autoElevate>"},
        Row{"AutoElevateInThe2005Namespace",
            Manifest(Settings(2005, "<ws:autoElevate>false</ws:autoElevate>")), ""},
        Row{"HeapTypeInThe2017Namespace",
            Manifest(Settings(2017, "<ws:heapType>SegmentHeap</ws:heapType>")),
            "no setting <heapType>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, EveryProcessorArchitectureWindowsKnowsIsTaken) {
  for (const char* arch :
       {"x86", "amd64", "arm", "arm64", "ia64", "msil", "wow64", "*", "X86", "Amd64"}) {
    const std::string attrs =
        std::string("name=\"App\" version=\"1.0.0.0\" processorArchitecture=\"") + arch + "\"";
    EXPECT_FALSE(CheckManifest(Manifest(Identity(attrs))).Refused()) << arch;
    EXPECT_FALSE(CheckManifest(Manifest(Dependency(attrs))).Refused()) << arch;
  }
  for (const char* arch : {"x64", "i386", "", "amd 64"}) {
    const std::string attrs =
        std::string("name=\"App\" version=\"1.0.0.0\" processorArchitecture=\"") + arch + "\"";
    EXPECT_TRUE(CheckManifest(Manifest(Identity(attrs))).Refused()) << arch;
  }
}

// Windows reads nothing below a root it refuses: one finding, however many faults lie below.
TEST(Check, BelowARefusedRootNoRuleRuns) {
  for (const char* ns :
       {"urn:schemas-microsoft-com:asm.v2", "urn:schemas-microsoft-com:asm.v3", ""}) {
    const std::string text = std::string("<assembly xmlns=\"") + ns +
                             "\" manifestVersion=\"2.0\"><assemblyIdentity version=\"1\"/>"
                             "<AssemblyIdentity/></assembly>";
    const manifestcheck::Report report = CheckManifest(text);
    ASSERT_EQ(report.findings.size(), 1u) << ns;
    EXPECT_EQ(report.findings[0].offset, 0u);
    EXPECT_NE(report.findings[0].what.find("Windows takes only <assembly>"), std::string::npos);
  }
  // The same for a root of asm.v1 under a default namespace Windows does not take there.
  const manifestcheck::Report report = CheckManifest(
      "<a:assembly xmlns:a=\"urn:schemas-microsoft-com:asm.v1\" xmlns=\"urn:x\" "
      "manifestVersion=\"2.0\"><a:assemblyIdentity version=\"1\"/><a:AssemblyIdentity/>"
      "</a:assembly>");
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_NE(report.findings[0].what.find("declares the default namespace"), std::string::npos);
}

TEST(Check, TheDefaultTemplateHasNothingToSay) {
  const manifestcheck::Report report = CheckManifest(testsupport::ManifestTemplate());
  EXPECT_EQ(report.notChecked, "");
  EXPECT_TRUE(report.findings.empty());
}

// Line and column of the fault, counted as an editor counts them, and its byte offset.
TEST(Check, AFaultNamesItsLineColumnAndOffset) {
  std::string text = testsupport::ManifestTemplate();
  const std::string typo = "requireAdministrator\" uiAccess=\"false\"/>";
  const std::size_t at = text.rfind(typo);
  text.replace(at, typo.size(), "requireAdministator\" uiAccess=\"false\"/>");
  const manifestcheck::Report report = CheckManifest(text);
  ASSERT_EQ(report.findings.size(), 1u);
  const manifestcheck::Finding& f = report.findings[0];
  EXPECT_EQ(f.verdict, Verdict::Refused);
  EXPECT_EQ(f.line, 36);
  // Two tabs, then <requestedExecutionLevel level=" (32 characters): the value starts at 35.
  EXPECT_EQ(f.column, 35);
  EXPECT_EQ(f.offset, at);
}

TEST(Check, ColumnsCountCharactersAndEveryKindOfLineBreak) {
  // "é" is two bytes of UTF-8 and one column; CR, LF and CR LF each end a line.
  const std::string text =
      "<?xml version=\"1.0\"?>\r<assembly xmlns=\"urn:schemas-microsoft-com:asm."
      "v1\" manifestVersion=\"1.0\">\n<!-- \xc3\xa9 --><x y=\"1\" y=\"2\"/>\r\n</assembly>";
  const manifestcheck::Report report = CheckManifest(text);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].line, 3);
  EXPECT_EQ(report.findings[0].column, 20);
  EXPECT_EQ(report.findings[0].offset, text.rfind("y="));
}

// The parser's place of a fault of XML is the place every other finding has: a byte-order mark
// is no column.
TEST(Check, AFaultOfXmlIsPlacedAsAnEditorCountsPastAByteOrderMark) {
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    const std::string text = mark +
                             "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                             "manifestVersion=\"1.0\"><a></assembly>";
    const manifestcheck::Report report = CheckManifest(text);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].offset, text.rfind("assembly>"));
    EXPECT_EQ(report.findings[0].line, 1);
    EXPECT_EQ(report.findings[0].column, static_cast<int>(text.size() - mark.size()) - 8);
  }
}

TEST(Check, ABadByteIsPlacedInTheTextAsTyped) {
  const std::string text = Manifest("<!-- \x83\x0a -->");
  const manifestcheck::Report latin = CheckManifest(
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<assembly xmlns=\"urn:schemas-"
      "microsoft-com:asm.v1\" manifestVersion=\"1.0\">\xe9" +
      Identity("name=\"\xe9\" version=\"1\"") + "</assembly>");
  ASSERT_EQ(latin.findings.size(), 1u);
  // Decoded from windows-1252, the place still counts the bytes and characters as typed.
  EXPECT_EQ(latin.findings[0].line, 2);
  EXPECT_EQ(latin.findings[0].column, 111);
  const manifestcheck::Report utf8 = CheckManifest(text);
  ASSERT_EQ(utf8.findings.size(), 1u);
  EXPECT_EQ(utf8.findings[0].offset, text.find('\x83'));
}

TEST(Check, AnIdentityCarriesEveryFaultItHas) {
  const manifestcheck::Report report = CheckManifest(
      Manifest(Identity("type=\"Win64\" version=\"1.0\" processorArchitecture=\"x64\"")));
  ASSERT_EQ(report.findings.size(), 4u);
  for (const auto& f : report.findings) EXPECT_EQ(f.verdict, Verdict::Refused) << f.what;
  // In the order of the text.
  for (std::size_t i = 1; i < report.findings.size(); ++i)
    EXPECT_LE(report.findings[i - 1].offset, report.findings[i].offset);
}

// ---- What Windows ignores: warnings, never a refusal -------------------------------------------

struct Ignored {
  const char* name;
  std::string body;
  int warnings;
};
void PrintTo(const Ignored& r, std::ostream* os) {
  *os << r.name;
}
class IgnoredSettings : public ::testing::TestWithParam<Ignored> {};

std::string SupportedOs(const std::string& id) {
  return "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>"
         "<supportedOS Id=\"" +
         id + "\"/></application></compatibility>";
}

TEST_P(IgnoredSettings, AreWarningsWithTheirPlace) {
  const manifestcheck::Report report = CheckManifest(Manifest(GetParam().body));
  EXPECT_FALSE(report.Refused());
  int warnings = 0;
  for (const auto& f : report.findings) {
    EXPECT_EQ(f.verdict, Verdict::Ignored);
    EXPECT_EQ(f.line, 3);
    ++warnings;
  }
  EXPECT_EQ(warnings, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IgnoredSettings,
    ::testing::Values(
        // Windows XP refuses it, later versions take it: a word, no box.
        Ignored{"TrustInfoInAsmV1",
                "<trustInfo><security><requestedPrivileges><requestedExecutionLevel "
                "level=\"asInvoker\"/></requestedPrivileges></security></trustInfo>",
                1},
        Ignored{"TrustInfoInAsmV3", Level("level=\"asInvoker\""), 0},
        Ignored{"UnknownSupportedOs", SupportedOs("{00000000-0000-0000-0000-000000000000}"), 1},
        Ignored{"Windows10SupportedOsInUpperCase",
                SupportedOs("{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}"), 0},
        Ignored{"DpiAwareYes", Settings(2005, "<ws:dpiAware>yes</ws:dpiAware>"), 1},
        Ignored{"DpiAwarePerMonitor", Settings(2005, "<ws:dpiAware>true/PM</ws:dpiAware>"), 0},
        Ignored{"DpiAwarenessWithOneUnknown",
                Settings(2016, "<ws:dpiAwareness>PerMonitorV3, PerMonitor</ws:dpiAwareness>"), 1},
        Ignored{"DpiAwarenessList",
                Settings(2016, "<ws:dpiAwareness>PerMonitorV2, PerMonitor</ws:dpiAwareness>"), 0},
        // A namespace that is not one of Windows' settings namespaces: the setting is skipped.
        Ignored{"DpiAwareInAForeignNamespace",
                "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
                "<dpiAware xmlns=\"https://schemas.microsoft.com/SMI/2005/WindowsSettings\">true"
                "</dpiAware></windowsSettings></application>",
                1},
        Ignored{"LongPathAwareOn", Settings(2016, "<ws:longPathAware>on</ws:longPathAware>"), 1},
        Ignored{"LongPathAwareTrue", Settings(2016, "<ws:longPathAware>true</ws:longPathAware>"),
                0},
        Ignored{"ActiveCodePageInLowerCase",
                Settings(2019, "<ws:activeCodePage>utf-8</ws:activeCodePage>"), 1},
        Ignored{"ActiveCodePageLocale",
                Settings(2019, "<ws:activeCodePage>ja-JP</ws:activeCodePage>"), 0},
        Ignored{"HeapTypeLowFragmentation",
                Settings(2020, "<ws:heapType>LowFragmentationHeap</ws:heapType>"), 1},
        Ignored{"HeapTypeSegment", Settings(2020, "<ws:heapType>SegmentHeap</ws:heapType>"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Texts the check leaves alone --------------------------------------------------------------

TEST(Check, LeavesATextTooLargeOrTooDeepOrInAnEncodingItCannotReadUnchecked) {
  std::string big = Manifest("<!--" + std::string(manifestcheck::kMaxBytes, ' ') + "-->");
  // The root and kMaxDepth + 1 more levels; then the root and kMaxDepth - 1, the most it checks.
  auto levels = [](int n) {
    std::string open;
    for (int i = 0; i < n; ++i) open += "<a>";
    return open;
  };
  const std::string deep = levels(manifestcheck::kMaxDepth + 1);
  const std::string unknown = "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><assembly/>";
  const std::string utf32("\xFF\xFE\0\0<\0\0\0a\0\0\0", 12);
  for (const std::string& text : {big, Manifest(deep), unknown, utf32}) {
    const manifestcheck::Report report = CheckManifest(text);
    EXPECT_NE(report.notChecked, "");
    EXPECT_TRUE(report.findings.empty());
  }
  EXPECT_EQ(
      CheckManifest(utf32).notChecked,
      "it starts with a UTF-32 little-endian byte-order mark, which this check does not read");
  // One level short of the bound is checked: the elements left open are its fault.
  const manifestcheck::Report deepest =
      CheckManifest(Manifest(levels(manifestcheck::kMaxDepth - 1)));
  EXPECT_EQ(deepest.notChecked, "");
  EXPECT_TRUE(deepest.Refused());
}

}  // namespace
