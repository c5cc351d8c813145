// Standard output, where the repository list, the help, the version and the key script's
// snapshots go: output that did not arrive (a full device, a reader that has gone) is a
// failure of the run. Uses the standard library and POSIX write.
#pragma once

#include <optional>
#include <streambuf>
#include <string>

namespace app {

// While it lives, std::cout writes to descriptor 1 through a buffer of its own that keeps the
// reason of the first write that failed (stdio's buffer forgets it once it has given up).
class StandardOutput : private std::streambuf {
 public:
  StandardOutput();
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Flushes; a sentence saying why when some of what was written since this object was made
  // did not arrive ("standard output could not be written: No space left on device; ..."),
  // std::nullopt when all of it did.
  std::optional<std::string> Flush();

 private:
  int_type overflow(int_type c) override;
  int sync() override;
  bool Drain();

  std::streambuf* previous_;
  char buffer_[1 << 16];
  int error_ = 0;
  bool failed_ = false;
};

}  // namespace app
