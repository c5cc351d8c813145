// Module resources: a module (the program, a loaded package) carries a .res embedded in it;
// FindResource, LoadResString (RT_STRING blocks of 16) and LoadIcon read it with the same .res
// reader the IDE uses for project resource files.
// Uses res/ and the code page of CodePage.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "res/ResFile.h"
#include "rtl/System.h"

namespace rtl {

// A module handle: 0 is "no module".
using HMODULE = std::uintptr_t;
using HINSTANCE = HMODULE;
using HICON = std::uintptr_t;
using HRSRC = std::uintptr_t;

// Resource types of the format.
inline constexpr std::uint16_t RT_ICON = 3;
inline constexpr std::uint16_t RT_STRING = 6;
inline constexpr std::uint16_t RT_RCDATA = 10;
inline constexpr std::uint16_t RT_GROUP_ICON = 14;
inline constexpr std::uint16_t RT_VERSION = 16;
inline constexpr std::uint16_t RT_MANIFEST = 24;

// Registers a module whose resources are the .res bytes given (which must outlive the module).
// Throws res::FormatError when the bytes are not a valid .res.
HMODULE RegisterModule(std::string name, std::span<const std::uint8_t> resBytes);
void UnregisterModule(HMODULE module);
std::string GetModuleName(HMODULE module);

// 0 when the module has no such resource.
HRSRC FindResource(HMODULE module, const res::ResId& name, const res::ResId& type);
// The resource's bytes (empty for 0).
std::span<const std::uint8_t> LoadResource(HMODULE module, HRSRC resource);
// The string with that identifier, converted to the code page; "" when there is none.
AnsiString LoadResString(HMODULE module, std::uint32_t id);
// A handle for the RT_GROUP_ICON of that name, 0 when the module has none.
HICON LoadIcon(HMODULE module, const res::ResId& name);

}  // namespace rtl
