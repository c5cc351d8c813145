// The resource files a main source (.dpr) links, from its directives {$R name}, {$RESOURCE name}
// and the two-name form {$R 'name.res' 'name.rc'}, skipping comments and strings; and whether a
// resource script gives a manifest entry (type 24, name 1). Linear in the text, nothing held
// beyond the names found. Standard library only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace readers {

struct ResourceDirective {
  std::string resource;  // as written, quotes taken off ("*.res", "..\WindowsXP.RES", "Vista")
  std::string script;    // the .rc of the two-name form, or ""
  int line = 0;          // from 1
};

// Directives kept, at the most; a main source that links more is not one anybody writes.
inline constexpr std::size_t kMaxDirectives = 256;

// Whether a byte starts a two-byte character in the code page the source is written in.
using IsLeadByte = bool (*)(unsigned char);

// The resource directives in the order they stand. {$R+} and {$R-} (range checking) are none.
// With `lead`, a two-byte character is stepped over whole, so its second byte never closes a
// comment or a string.
std::vector<ResourceDirective> FindResourceDirectives(std::string_view source,
                                                      IsLeadByte lead = nullptr);

// True when a statement of the script names the manifest entry: its name 1 (or
// CREATEPROCESS_MANIFEST_RESOURCE_ID), its type 24 (or RT_MANIFEST). Comments and preprocessor
// lines are skipped.
bool ScriptHasManifest(std::string_view script);

}  // namespace readers
