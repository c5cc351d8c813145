/*
 * Keeps one mutex-guarded set of injected faults and of observers for file changes and failures,
 * shared by all threads. TakeFault searches the faults in the order they were injected. Notify and
 * NotifyFailure copy the observers under the lock and call them after releasing it, so an observer
 * may add or remove observers without deadlock, but one removed meanwhile may still get that call.
 */
#include <map>
#include <mutex>
#include <vector>

#include "Internal.h"
#include "rtl/Text.h"

namespace win {
namespace {

struct Controls {
  std::mutex mutex;
  std::vector<Fault> faults;
  std::map<int, FileObserver> observers;
  std::map<int, FailureObserver> failureObservers;
  // Numbers both maps, so an id is never in both and passing it to the wrong Remove function
  // erases nothing.
  int nextObserver = 1;
};

Controls& controls() {
  static Controls c;
  return c;
}

}  // namespace

void InjectFault(Fault fault) {
  // TakeFault counts down only positive counts, so a stored zero would apply without end, as a
  // negative count does.
  if (fault.count == 0) return;
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  c.faults.push_back(std::move(fault));
}

void ClearFaults() {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  c.faults.clear();
}

int AddFileObserver(FileObserver observer) {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  const int id = c.nextObserver++;
  c.observers.emplace(id, std::move(observer));
  return id;
}

void RemoveFileObserver(int id) {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  c.observers.erase(id);
}

int AddFailureObserver(FailureObserver observer) {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  const int id = c.nextObserver++;
  c.failureObservers.emplace(id, std::move(observer));
  return id;
}

void RemoveFailureObserver(int id) {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  c.failureObservers.erase(id);
}

namespace detail {

std::optional<std::uint32_t> TakeFault(FileOp op, std::string_view windowsPath) {
  Controls& c = controls();
  std::lock_guard lock(c.mutex);
  for (auto it = c.faults.begin(); it != c.faults.end(); ++it) {
    if (it->op != op || !rtl::ContainsText(windowsPath, it->pathContains)) continue;
    // Copied out first, because the erase below invalidates the iterator.
    const std::uint32_t error = it->error;
    // A count of 2 fails two matching operations and is erased at the second; a negative count
    // stays until ClearFaults.
    if (it->count > 0 && --it->count == 0) c.faults.erase(it);
    return error;
  }
  return std::nullopt;
}

void Notify(FileEvent event, std::string_view windowsPath) {
  std::vector<FileObserver> observers;
  {
    Controls& c = controls();
    std::lock_guard lock(c.mutex);
    for (const auto& [id, observer] : c.observers) observers.push_back(observer);
  }
  const AnsiString path(windowsPath);
  for (const FileObserver& observer : observers) {
    // The change is already on disk; a failing observer must not turn it into a failure.
    try {
      observer(event, path);
    } catch (...) {
    }
  }
}

void NotifyFailure(std::string_view operation) {
  std::vector<FailureObserver> observers;
  {
    Controls& c = controls();
    std::lock_guard lock(c.mutex);
    for (const auto& [id, observer] : c.failureObservers) observers.push_back(observer);
  }
  if (observers.empty()) return;
  // The observers may call into this layer; the reason stays the caller's to read afterwards.
  const RecordedError kept = CurrentError();
  const std::string line = std::string(operation) + " failed: " + LastErrorMessage();
  for (const FailureObserver& observer : observers) {
    // Catching per observer lets the later ones run and the last error be put back below.
    try {
      observer(line);
    } catch (...) {
    }
  }
  Fail(kept.code, kept.path, kept.detail);
}

}  // namespace detail
}  // namespace win
