// The faults tests inject into file operations, and the check each operation makes for one.
#include <mutex>
#include <vector>

#include "Internal.h"

namespace win {
namespace {

struct Faults {
  std::mutex mutex;
  std::vector<Fault> pending;
};

Faults& faults() {
  static Faults f;
  return f;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < part.size() && Lower(text[i + k]) == Lower(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

}  // namespace

void InjectFault(Fault fault) {
  if (fault.count == 0) return;
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  f.pending.push_back(std::move(fault));
}

void ClearFaults() {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  f.pending.clear();
}

namespace detail {

std::optional<std::uint32_t> TakeFault(FileOp op, std::string_view windowsPath) {
  Faults& f = faults();
  std::lock_guard lock(f.mutex);
  for (auto it = f.pending.begin(); it != f.pending.end(); ++it) {
    if (it->op != op || !ContainsIgnoringCase(windowsPath, it->pathContains)) continue;
    const std::uint32_t error = it->error;
    if (it->count > 0 && --it->count == 0) f.pending.erase(it);
    return error;
  }
  return std::nullopt;
}

}  // namespace detail
}  // namespace win
