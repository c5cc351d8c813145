// The whole-process keystroke: ranvik-ide on a pseudo-terminal, its manifest dialog shown by
// the terminal front end, and the time from a key written to the terminal to the last byte of
// the screen's update read back, the caret at the end of the text for every size. Standard library
// and POSIX only.
#pragma once

#include <string>
#include <vector>

namespace bench_vcl {

struct PtyFigures {
  std::vector<double> micros;  // one per keystroke, in the order typed
  double pasteMs = 0;          // the paste before them, until the screen was quiet again
};

// Starts `program` (ranvik-ide) on a pty of 102x34 running the manifest item on the demo copy
// under `root` (its drive C:), then for each entry of `lines` pastes lines until the memo holds
// about that many more and times `keys` keystrokes (a character typed and erased, alternately) with
// the caret at the end of the text. Throws std::runtime_error when the program does not start or
// stops answering.
std::vector<PtyFigures> PtyKeystrokes(const std::string& program, const std::string& root,
                                      const std::vector<int>& lines, int keys);

}  // namespace bench_vcl
