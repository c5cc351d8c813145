// What every unit of the package shares: the module handle of the package's own resources, the
// manifest's suffix and the maker's web address. Uses rtl/. The package definition
// (RanvikD2007.cpp) holds the handle, and so does any program that links the units without it.
#pragma once

#include <string_view>

#include "rtl/Resources.h"

// The package's module; the IDE fills it in before any unit runs and clears it after the last
// finalization. Messages and the form description are read from it.
extern rtl::HMODULE HInstance;

// The manifest file is the target's full name followed by this.
inline constexpr std::string_view kManifestSuffix = ".manifest";

// Shown in the wizard's author and opened by the dialog's link, so the two never disagree.
inline constexpr std::string_view kMakerWebAddress = "https://www.example.com/velmor-drask/";
