// The manifest the project's program runs with: the file beside the target or the manifest
// embedded in the project's resource file, found, loaded into the editor and told in the IDE's
// messages; and, after Save, what still overrides the file just written (a resource file the
// main source links, the executable already built). Uses the project helpers, the readers,
// vcl/, win/ and rtl/.
#pragma once

#include <string>

#include "rtl/System.h"
#include "vcl/StdCtrls.h"

using rtl::AnsiString;

struct TManifestInForce {
  enum TSource {
    None,
    File,       // <target>.manifest
    Embedded,   // the project's .res, type 24 named 1
    OutOfPlay,  // the project's .res, type 24 named "2" (an earlier save's rename)
  };
  TSource source = None;
  AnsiString fileName;  // the manifest file or the resource file
  std::string bytes;    // with data only
  AnsiString error;     // with data: why its bytes could not be read ("" when they were)
};

// Where the current project's manifest comes from, the file before the resource file; with
// `withData` its bytes too. Nothing (source None) without a project or a manifest.
TManifestInForce FindManifestInForce(bool withData);

// Loads the manifest in force into the editor as one edit that Undo takes back. A manifest that
// cannot be read, or decoded into the editor's code page, is refused in a box naming the file
// and why, and the editor is left as it was. False when nothing was loaded.
bool LoadManifestInForce(vcl::TMemo& editor);

// The template the dialog opens with, again, as one edit.
void LoadTemplate(vcl::TMemo& editor, const AnsiString& templateText);

// One line in the IDE's messages saying where the manifest in force is, when there is one.
void ReportManifestInForce();

// After Save has written the manifest: an error box for each resource file the main source
// links that holds a manifest (its own applies, not the new file; the file is not changed), and
// a line in the messages about the executable already built. A file that cannot be read is a
// line naming it.
void ReportWhatStillApplies();
