// Feeds arbitrary bytes to the settings' in-place edits, with a choice taken from the first
// byte. Whatever the text, an edit must hold together: nothing on an error, a text that parses
// again, reads back the choice and is taken by the check wherever the text was, when something
// changed; and no change the second time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ManifestSettings.h"
#include "manifestcheck/ManifestCheck.h"

using namespace manifestsettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Choice choice;
  switch (pick % 6) {
    case 0:
      choice = Choice::Of(static_cast<ExecutionLevel>(1 + (pick / 6) % 3));
      break;
    case 1:
      choice = Choice::Of(static_cast<DpiAwareness>((pick / 6) % 5));
      break;
    case 2:
      choice = Choice::Of(static_cast<Windows>((pick / 6) % 5), (pick / 30) % 2 == 0);
      break;
    default:
      choice = Choice::Toggle(static_cast<Choice::Kind>(pick % 6), (pick / 6) % 2 == 0);
  }
  const Reading before = ReadSettings(text);
  const Edit edit = Apply(text, choice);
  if (!edit.error.empty() && (edit.changed || edit.text != text)) std::abort();
  if (!before.error.empty() && edit.error.empty()) std::abort();
  if (!edit.changed) {
    if (edit.text != text) std::abort();
    return 0;
  }
  const Reading after = ReadSettings(edit.text);
  if (!after.error.empty()) std::abort();
  const Settings& s = after.settings;
  bool holds = true;
  switch (choice.kind) {
    case Choice::Level:
      holds = static_cast<int>(s.level) == choice.value;
      break;
    case Choice::Dpi:
      holds = static_cast<int>(s.dpi) == choice.value;
      break;
    case Choice::SupportedOs:
      holds = s.Supports(static_cast<Windows>(choice.value)) == choice.on;
      break;
    case Choice::LongPaths:
      holds = s.longPaths == choice.on;
      break;
    case Choice::Utf8CodePage:
      holds = s.utf8CodePage == choice.on;
      break;
    case Choice::CommonControls6:
      holds = s.commonControls6 == choice.on;
      break;
  }
  if (!holds) std::abort();
  // What Windows took before it takes after: plain ASCII is saved as it stands, so the check
  // reads the editor's text itself.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && !manifestcheck::CheckManifest(text).Refused() &&
      manifestcheck::CheckManifest(edit.text).Refused())
    std::abort();
  const Edit again = Apply(edit.text, choice);
  if (again.changed || again.text != edit.text) std::abort();
  return 0;
}
