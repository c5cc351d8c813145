// What a design-time package shows the IDE that loads it: one C entry, GetPackageInfo, giving
// its flags, description, required packages, units (each with optional initialization,
// finalization and Register) and its embedded resources. Uses rtl/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/Resources.h"

inline constexpr std::uint32_t kPackageInfoVersion = 1;
enum TPackageFlag : std::uint32_t { pfDesignOnly = 1, pfRunOnly = 2 };

struct TPackageUnit {
  const char* name;
  void (*initialization)();  // may be null
  void (*finalization)();    // may be null
  void (*Register)();        // may be null
};

struct TPackageInfo {
  std::uint32_t version;  // kPackageInfoVersion
  std::uint32_t flags;    // TPackageFlag bits
  const char* name;
  const char* description;
  const char* const* requiredPackages;
  std::size_t requiresCount;
  const TPackageUnit* units;  // in initialization order
  std::size_t unitCount;
  const std::uint8_t* resources;  // the package's .res, embedded
  std::size_t resourcesSize;
  // The IDE registers the package's resources as a module and stores its handle here before
  // any unit runs, and sets it back to 0 after the last finalization.
  rtl::HMODULE* instance;
};

inline constexpr const char* kPackageInfoEntry = "GetPackageInfo";
// clang-format off
extern "C" using GetPackageInfoFunc = const TPackageInfo*();
// clang-format on
