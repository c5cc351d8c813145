// The package definition: what the IDE reads from the library before it runs any of the code.
#include <array>
#include <cstdint>

#include "PackageInfo.h"
#include "RanvikD2007.h"
#include "uVistaManifest.h"
#include "uVistaManifestRegister.h"

// Compiled from RanvikD2007.rc at build time.
extern const unsigned char RanvikD2007_res[];
extern const unsigned long RanvikD2007_res_size;

rtl::HMODULE HInstance = 0;

namespace {

constexpr std::array<const char*, 6> kRequires = {
    "rtl100", "vcl100", "vclx100", "vclactnband100", "xmlrtl100", "designide100",
};

constexpr std::array<TPackageUnit, 4> kUnits = {{
    {"uVistaManifestRegister", nullptr, nullptr, &Register},
    {"uVistaManifest", nullptr, &FinalizeVistaManifest, nullptr},
    {"uProjectResource", nullptr, nullptr, nullptr},
    {"uManifestForm", nullptr, nullptr, nullptr},
}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TPackageInfo* GetPackageInfo() {
  static const TPackageInfo info = {
      kPackageInfoVersion, pfDesignOnly,
      "RanvikD2007",       "Application Manifest Add-In by Velmor Drask",
      kRequires.data(),    kRequires.size(),
      kUnits.data(),       kUnits.size(),
      RanvikD2007_res,     RanvikD2007_res_size,
      &HInstance,
  };
  return &info;
}
