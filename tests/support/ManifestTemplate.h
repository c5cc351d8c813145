// The add-in's default manifest as the tests expect it, written out line by line from the
// dialog's layout: 40 lines, each followed by CR LF. Shared by the package, program and fault
// tests so that all of them check against one copy.
#pragma once

#include <string>

namespace testsupport {

inline const std::string& ManifestTemplate() {
  static const std::string text = [] {
    const char* const lines[] = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
        "",
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
        "  <assemblyIdentity",
        "\ttype=\"win32\"",
        "\tname=\"DelphiApplication\"",
        "\tversion=\"1.0.0.0\"",
        "\tprocessorArchitecture=\"*\"/>",
        "  <dependency>",
        "\t<dependentAssembly>",
        "\t  <assemblyIdentity",
        "\t\ttype=\"win32\"",
        "\t\tname=\"Microsoft.Windows.Common-Controls\"",
        "\t\tversion=\"6.0.0.0\"",
        "\t\tpublicKeyToken=\"6595b64144ccf1df\"",
        "\t\tlanguage=\"*\"",
        "\t\tprocessorArchitecture=\"*\"/>",
        "\t</dependentAssembly>",
        "  </dependency>",
        R"(  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)",
        "\t<security>",
        "\t  <requestedPrivileges>",
        "",
        "        <!-- UAC Manifest Options",
        "            If you want to change the Windows User Account Control level replace the ",
        "            requestedExecutionLevel node with one of the following.",
        "",
        R"(        <requestedExecutionLevel  level="asInvoker" uiAccess="false" />)",
        R"(        <requestedExecutionLevel  level="requireAdministrator" uiAccess="false" />)",
        R"(        <requestedExecutionLevel  level="highestAvailable" uiAccess="false" />)",
        "",
        "            If you want to utilize File and Registry Virtualization for backward ",
        "            compatibility then delete the requestedExecutionLevel node.",
        "        -->",
        "",
        "\t\t<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>",
        "\t  </requestedPrivileges>",
        "\t</security>",
        "  </trustInfo>",
        "</assembly>",
    };
    std::string all;
    for (const char* line : lines) all += std::string(line) + "\r\n";
    return all;
  }();
  return text;
}

}  // namespace testsupport
