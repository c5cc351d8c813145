// Save's question before it writes a manifest Windows would refuse: the check of the bytes Save
// is about to write, the warning box that lists the faults and asks Yes or No (No the default),
// and the settings Windows ignores sent to the IDE's messages. Uses the manifest checker, vcl/,
// rtl/ and host/.
#pragma once

#include <cstddef>
#include <vector>

#include "ManifestEncoding.h"
#include "manifestcheck/ManifestCheck.h"
#include "rtl/System.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// At most this many faults are listed in the box, and this many ignored settings sent to the
// IDE's messages; the rest are counted.
inline constexpr std::size_t kListedFaults = 5;
inline constexpr std::size_t kListedWarnings = 20;

// The file the package's messages name: the manifest beside the current project's target ("" when
// no project answers).
rtl::AnsiString ManifestFileName();

// The box's list: "line L, column C: what", one a line, then "and N more".
rtl::AnsiString FaultList(const std::vector<manifestcheck::Finding>& findings);

// Checks the bytes made of the dialog's editor. True when Save may go on: Windows takes them,
// the user answered Yes, or they could not be made (Save then says why). On No (Enter, Esc, the
// close box) the editor has the focus, its text untouched and the caret at the first fault.
bool ConfirmManifest(vcl::TCustomForm& dialog, vcl::TMemo& editor, const TManifestBytes& encoded);
