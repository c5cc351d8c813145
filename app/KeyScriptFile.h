// The text of the key script --keys names: a file (a regular file, a named pipe, a process
// substitution's /dev/fd/N) or standard input, read to its end. Uses POSIX and Options.h's
// UsageError.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// A key script larger than this is refused: one that long is no script a person or a test
// wrote, and an endless standard input must not take all memory.
inline constexpr std::size_t kMaxKeyScript = 16u << 20;

// The bytes of the script at `source` ("-" for standard input). Throws UsageError naming the
// source when it is not there, is a folder, cannot be read to its end (a read that fails
// part way is that, never a shorter script), or holds more than kMaxKeyScript bytes.
std::string ReadKeyScriptFile(const std::string& source);

}  // namespace app
