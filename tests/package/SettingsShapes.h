// Manifests of the shapes users write, beside the default template, for the tests of the
// settings' edits: prefixed namespaces, no trust information with tabs and LF line breaks, an
// existing compatibility block with comments.
#pragma once

#include <initializer_list>
#include <string>

namespace pkgtest {

// The lines, each followed by the line break.
inline std::string Lines(std::initializer_list<const char*> lines, const char* br = "\r\n") {
  std::string s;
  for (const char* l : lines) s += std::string(l) + br;
  return s;
}

inline const std::string kPrefixed = Lines({
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
    R"(<asmv1:assembly xmlns:asmv1="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0")",
    R"(    xmlns:asmv3="urn:schemas-microsoft-com:asm.v3">)",
    R"(  <asmv1:assemblyIdentity type="win32" name="Prefixed.App" version="2.0.0.0"/>)",
    R"(  <asmv3:trustInfo>)",
    R"(    <asmv3:security>)",
    R"(      <asmv3:requestedPrivileges>)",
    R"(        <asmv3:requestedExecutionLevel uiAccess="false" level="asInvoker"/>)",
    R"(      </asmv3:requestedPrivileges>)",
    R"(    </asmv3:security>)",
    R"(  </asmv3:trustInfo>)",
    R"(  <asmv3:application>)",
    R"(    <asmv3:windowsSettings xmlns:ws2="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)",
    R"(      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
    R"(    </asmv3:windowsSettings>)",
    R"(  </asmv3:application>)",
    R"(</asmv1:assembly>)",
});

// Tabs, LF line breaks, a comment, no trust information and no settings at all.
inline const std::string kBare = Lines(
    {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
        "\t<assemblyIdentity type=\"win32\" name=\"Bare\" version=\"1.0.0.0\"/>",
        "\t<!-- written by hand -->",
        R"(</assembly>)",
    },
    "\n");

inline const std::string kCompatibility = Lines({
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
    R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
    R"(    <assemblyIdentity type="win32" name="Compat" version="1.2.3.4"/>)",
    R"(    <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">)",
    R"(        <application>)",
    R"(            <!-- Windows 7 -->)",
    R"(            <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",
    R"(            <!-- Windows 10 and 11 -->)",
    R"(            <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
    R"(        </application>)",
    R"(    </compatibility>)",
    R"(    <application xmlns="urn:schemas-microsoft-com:asm.v3">)",
    R"(        <windowsSettings>)",
    R"(            <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
    R"(        </windowsSettings>)",
    R"(    </application>)",
    R"(</assembly>)",
});

}  // namespace pkgtest
