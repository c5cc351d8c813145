// The manifest's common settings read from the editor's text and chosen in place: an edit
// changes the attribute or element where it stands, or inserts it where Windows reads it,
// indented like its neighbours and with the text's own line breaks, and leaves every other
// byte as it was. Advice for a choice with a known catch goes with the edit. Pure functions
// over code-page text; uses ManifestXml (expat) and the standard library.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ManifestXml.h"

namespace manifestsettings {

enum class ExecutionLevel { None, AsInvoker, HighestAvailable, RequireAdministrator };
enum class DpiAwareness { NotAware, SystemAware, PerMonitor, PerMonitorV2, GdiScaling };
// The Windows versions a compatibility block names; Windows 10 and 11 share one Id.
enum class Windows { Vista, Seven, Eight, EightOne, TenAndEleven };
inline constexpr std::size_t kWindowsVersions = 5;

// The supportedOS Id of a Windows version, in lower case.
std::string_view SupportedOsId(Windows version);

struct Settings {
  ExecutionLevel level = ExecutionLevel::None;
  DpiAwareness dpi = DpiAwareness::NotAware;
  std::array<bool, kWindowsVersions> supportedOs{};
  bool longPaths = false;
  bool utf8CodePage = false;
  bool commonControls6 = false;

  bool Supports(Windows v) const { return supportedOs[static_cast<std::size_t>(v)]; }
  bool operator==(const Settings&) const = default;
};

struct Reading {
  Settings settings;
  // Why the text cannot be edited by the settings ("" when it can): not well-formed, or its
  // root is not a manifest's <assembly>. errorAt is the place of the fault.
  std::string error;
  manifestxml::Place errorAt;
};

Reading ReadSettings(std::string_view text);

// One choice of the settings' menu.
struct Choice {
  enum Kind { Level, Dpi, SupportedOs, LongPaths, Utf8CodePage, CommonControls6 };
  Kind kind = Level;
  int value = 0;   // Level: an ExecutionLevel; Dpi: a DpiAwareness; SupportedOs: a Windows
  bool on = true;  // SupportedOs, LongPaths, Utf8CodePage, CommonControls6: wanted or not

  static Choice Of(ExecutionLevel l) { return {Level, static_cast<int>(l), true}; }
  static Choice Of(DpiAwareness d) { return {Dpi, static_cast<int>(d), true}; }
  static Choice Of(Windows w, bool on) { return {SupportedOs, static_cast<int>(w), on}; }
  static Choice Toggle(Kind k, bool on) { return {k, 0, on}; }
};

struct Advice {
  manifestxml::Place at;  // where the setting stands in the edited text
  std::string text;       // one or two sentences in ASCII
};

struct Edit {
  std::string text;      // the edited text; the text given when nothing changed
  bool changed = false;  // false when the choice is already the text's, or on an error
  std::string error;     // why nothing could be edited ("" when it could)
  manifestxml::Place errorAt;
  std::vector<Advice> advice;  // each at most once
};

// Applies a choice to the text. Choosing what the text already says changes nothing.
Edit Apply(std::string_view text, const Choice& choice);

}  // namespace manifestsettings
