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

// 0 when the module has no such resource. Types and names match as the platform matches them:
// ordinals by value, names case-insensitively in ASCII, and a name "#123" as the ordinal 123.
// With several languages, the first entry in file order wins.
HRSRC FindResource(HMODULE module, const res::ResId& name, const res::ResId& type);
// The resource's bytes (empty for 0 or a handle the module did not give out).
std::span<const std::uint8_t> LoadResource(HMODULE module, HRSRC resource);
// The string with that identifier, converted to the code page; "" when there is none.
AnsiString LoadResString(HMODULE module, std::uint32_t id);
// A handle for the RT_GROUP_ICON of that name, 0 when the module has none.
// Loading the same icon again gives the same handle, as for the platform's shared icons; the
// handle stays valid until its module is unregistered.
HICON LoadIcon(HMODULE module, const res::ResId& name);

// What an icon handle stands for, so a front end can name or draw it; std::nullopt for 0 or
// an unknown handle.
struct IconResource {
  HMODULE module = 0;
  res::ResId name;                      // of the RT_GROUP_ICON entry
  std::span<const std::uint8_t> group;  // the RT_GROUP_ICON bytes
};
std::optional<IconResource> GetIconResource(HICON icon);

}  // namespace rtl
