// The names Windows reads an application manifest by: the assembly and compatibility
// namespaces, the common controls' assembly, the supportedOS Ids and the settings' namespaces.
// One list for the check and for the settings' edits of the text. Standard library only.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace manifestcheck::names {

inline constexpr std::string_view kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
inline constexpr std::string_view kAsmV2 = "urn:schemas-microsoft-com:asm.v2";
inline constexpr std::string_view kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
inline constexpr std::string_view kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";
// Compared without regard to case, as the loader compares assembly names.
inline constexpr std::string_view kCommonControls = "microsoft.windows.common-controls";
inline constexpr std::string_view kCommonControlsToken = "6595b64144ccf1df";

// Windows Vista, 7, 8, 8.1, and 10 and 11 (which share one), in that order, in lower case.
inline constexpr std::array<std::string_view, 5> kSupportedOsIds = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

// The WindowsSettings namespace of a year ("http://schemas.microsoft.com/SMI/2016/...").
inline std::string SettingsNamespace(int year) {
  return "http://schemas.microsoft.com/SMI/" + std::to_string(year) + "/WindowsSettings";
}

}  // namespace manifestcheck::names
