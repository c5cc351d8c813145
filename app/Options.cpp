#include "Options.h"

#include <cctype>
#include <charconv>

#include "rtl/Text.h"

namespace app {
namespace {

int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty())
    throw UsageError(option + ": '" + text + "' is not a whole number");
  if (value < low || value > high)
    throw UsageError(option + ": " + text + " is out of range (" + std::to_string(low) + " to " +
                     std::to_string(high) + ")");
  return value;
}

// COLSxROWS, each within the bounds a screen can have.
void ParseSize(const std::string& option, const std::string& text, int& columns, int& rows) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    throw UsageError(option + ": '" + text + "' is not of the form COLUMNSxROWS (such as 80x24)");
  columns = ParseNumber(option + " columns", text.substr(0, x), 10, 1000);
  rows = ParseNumber(option + " rows", text.substr(x + 1), 5, 1000);
}

DriveMapping ParseDrive(const std::string& text) {
  // L:=DIR, the letter in either case.
  if (text.size() < 4 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' ||
      text[2] != '=')
    throw UsageError("--drive: '" + text + "' is not of the form L:=DIR");
  return {rtl::AsciiUpper(text[0]), std::filesystem::path(text.substr(3))};
}

}  // namespace

Options ParseOptions(std::span<const std::string> args) {
  Options o;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "-h") {
      o.help = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg.rfind("--", 0) != 0) {
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
        throw UsageError("unknown option '" + arg + "' (see --help)");
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value (see --help)");
      return args[++i];
    };
    auto flag = [&](bool& target) {
      if (inlineValue) throw UsageError(name + " takes no value");
      target = true;
    };
    if (name == "--package") {
      o.package = std::filesystem::path(value());
    } else if (name == "--drive") {
      o.drives.push_back(ParseDrive(value()));
    } else if (name == "--codepage") {
      o.codePage = ParseNumber(name, value(), 1, 65535);
    } else if (name == "--ppi") {
      o.ppi = ParseNumber(name, value(), 24, 960);
    } else if (name == "--active") {
      o.active = value();
    } else if (name == "--list") {
      flag(o.list);
    } else if (name == "--run") {
      o.run = value();
      if (o.run->empty()) throw UsageError("--run needs the name or ID string of an item");
    } else if (name == "--keys") {
      o.keys = value();
      if (o.keys->empty()) throw UsageError("--keys needs a script file, or - for stdin");
    } else if (name == "--snapshot-size") {
      ParseSize(name, value(), o.snapshotColumns, o.snapshotRows);
    } else if (name == "--demo") {
      flag(o.demo);
    } else if (name == "--help") {
      flag(o.help);
    } else if (name == "--version") {
      flag(o.version);
    } else {
      throw UsageError("unknown option '" + name + "' (see --help)");
    }
  }
  if (o.list && o.run) throw UsageError("--list and --run cannot be used together");
  return o;
}

std::string HelpText() {
  return R"(Usage: ranvik-ide [OPTIONS] [PROJECT | GROUP ...]

Opens the projects given as the IDE's one project group, installs the design-time package and
shows the New Items window: pick an item with Enter or a double click, leave with Esc or q.

Projects: X.dproj; X.dpr or X.dpk (the X.dproj beside it when there is one, otherwise its
options come from X.bdsproj, X.dof or X.cfg, and the first save writes X.dproj); X.bdsproj.
Project groups: .groupproj, .bdsgroup, .bpg. One group file given is the group and the projects
given join it; projects alone form the default group ProjectGroup1 (no group file is written).
Two group files are refused.
What the IDE does (packages, projects opened and saved, boxes shown, files changed on disk)
is logged on stderr.

Options:
  --package FILE   the design-time package to install (default: RanvikD2007.so beside
                   this program, or where it was installed with it)
  --drive L:=DIR   map drive letter L onto the folder DIR (repeatable; Z: is / by default)
  --codepage N     the system ANSI code page (default 1252; 932, 936, 949, 950 are
                   double-byte)
  --ppi N          the screen's pixel density (default 96)
  --active PATH    make this project of the group the active one (a Windows or Linux path)
  --list           print the repository, one item per line (page, name, ID string, author,
                   comment, glyph, separated by tabs) and exit
  --run NAME       pick the repository item with that name or ID string and exit when it
                   returns
  --keys SCRIPT    drive every window from the key script in the file SCRIPT (- for stdin)
                   instead of the terminal; snapshots go to stdout
  --snapshot-size COLSxROWS
                   the screen size that {SNAPSHOT} draws (default 100x32); the terminal
                   shows the whole dialog from 64x23 up
  --demo           copy the demo project into a fresh scratch folder under $TMPDIR (kept;
                   see below), map C: onto it and open C:\Work\Demo\Demo.dproj
  -h, --help       show this text and exit
  --version        show the version and exit

Paths may be Linux paths (mapped onto the drive whose folder holds them most closely) or
Windows paths such as C:\Work\Demo\Demo.dproj.

New Items:
  Enter            pick the selected item (a double click too); Application Manifest
                   opens its dialog
  Tab, Shift+Tab   move between the items, the projects (Enter makes one active), the
                   messages and Close
  Ctrl+S           Save All (Shift+Ctrl+S too): save the open projects, as a box's "Save
                   the project again once the file can be written" asks
  Esc, q           leave (Close, the close box too); with a project whose last save
                   failed the IDE first asks "Save changes to project X?": Yes saves
                   again (and asks again if that fails), No leaves, Cancel stays

The manifest dialog:
  the editor       arrows, Home/End, PgUp/PgDn, Ctrl+Home/End, Ctrl+Left/Right, Shift to
                   select; Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z; Enter breaks the line
  Shift+F10        the editor's menu (the Menu key or a right-click too): the edit items,
                   Open the manifest in force (O), New from the template (N), and the
                   settings as edits of the text: Execution level (E), DPI awareness (I),
                   Supported Windows (W), Long paths (L), UTF-8 code page (8), Common
                   controls 6 (M); arrows, Enter, the letters, Esc
  Alt+S            Save (from the editor Tab Tab Enter too: Tab reaches Cancel, then Save)
  Alt+C            Cancel (Esc on a button, the close box too)
  S, C             while a button has the focus, the letter presses the button it marks
                   (Y and N in a Yes/No box)

What Save writes: the editor's text as <target>.manifest beside the executable the active
project builds (for the demo C:\Work\Demo\Demo.exe.manifest), and the project's .res with the
entry of its embedded manifest renamed (type 24, name 1 becomes "2"), so only the new file
applies; then the project is saved through the IDE. Each file is written beside its name and
renamed into place. Before that, a text Windows would refuse is listed in a box that asks
first (No is its default); after it, another .res the main source links that holds a
manifest, or a built executable that embeds one, is told: those still apply.

Where --demo puts its copy: $TMPDIR/ranvik-demo-XXXXXX/Work/Demo ($TMPDIR is /tmp when unset),
drive C: mapped onto $TMPDIR/ranvik-demo-XXXXXX. The copy is kept when the program ends (the
log names it), except after --demo --list, which removes it.

Key scripts (SendKeys notation; line breaks in the file are ignored):
  abc              types the characters as they stand
  {ENTER} or ~     Enter; also {TAB} {ESC} {BS} {DEL} {UP} {DOWN} {LEFT} {RIGHT} {HOME}
                   {END} {PGUP} {PGDN}
  {TAB 2}          a key repeated
  + ^ %            Shift, Ctrl, Alt for the next key: %s is Alt+S, ^{END} is Ctrl+End,
                   +{TAB} is Shift+Tab, ^(ab) holds Ctrl for both
  {+} {^} {%} {~} {(} {)} {{} {}}
                   those characters themselves
  {CLICK name}     clicks the named control of the front window
  {RCLICK name}    right-clicks it, which opens its popup menu
  {APPS} {F10}     the Menu key and F10: {APPS} or +{F10} opens the focused control's menu
  {CLOSE}          presses the front window's close box
  {PASTE text}     pastes the text
  ^s, +^s          Ctrl+S, Shift+Ctrl+S (Save All in New Items)
  {SNAPSHOT}       prints the screen on stdout, then a line naming the control that has
                   the focus (focus: btnSave)
When the script runs out while a window still waits, the program names the window and exits
with status 1.

Example: pick the manifest item, go to the end of the editor, add a comment, save with Alt+S,
then leave the New Items window:
  printf '%s' '~^{END}<!-- edited -->%s{ESC}' | ranvik-ide --demo --keys -

Exit status: 0 when the session ended with no window waiting; 1 when the key script ran out
while a window waited, the session failed, projects of the group could not be opened (the
log names them; the session runs with the others), or standard output did not take all that was
written to it (a full device, a closed pipe); 2 for a bad command line, a project, group
or package given that cannot be opened, or a key script that does not parse.
)";
}

}  // namespace app
