// The faults tests inject into file operations, and the check each operation makes for one.
#include <mutex>
#include <vector>

#include "Internal.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"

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

namespace {

bool Matches(const Fault& fault, std::string_view windowsPath) {
  if (!fault.wholeName) return rtl::ContainsText(windowsPath, fault.pathContains);
  return rtl::SameFileName(rtl::ExtractFileName(windowsPath), fault.pathContains);
}

}  // namespace

namespace detail {

std::optional<std::uint32_t> TakeFault(FileOp op, std::string_view windowsPath) {
  std::function<void()> hold;
  {
    Faults& f = faults();
    std::lock_guard lock(f.mutex);
    for (auto it = f.pending.begin(); it != f.pending.end(); ++it) {
      if (it->op != op || !Matches(*it, windowsPath)) continue;
      const std::uint32_t error = it->error;
      hold = it->hold;
      if (it->count > 0 && --it->count == 0) f.pending.erase(it);
      if (!hold) return error;
      break;
    }
  }
  // Run unlocked: what it does may reach the file layer (and its faults) itself.
  if (hold) hold();
  return std::nullopt;
}

}  // namespace detail
}  // namespace win
