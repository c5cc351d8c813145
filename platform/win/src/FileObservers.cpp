// Who is told what changed on disk, and what failed there: the observers the IDE adds to
// collect a command's changes and to log the reasons of failed file operations.
#include <map>
#include <mutex>
#include <vector>

#include "Internal.h"

namespace win {
namespace {

struct Observers {
  std::mutex mutex;
  std::map<int, FileObserver> byId;
  std::map<int, FailureObserver> failuresById;
  int next = 1;
};

Observers& observers() {
  static Observers o;
  return o;
}

}  // namespace

int AddFileObserver(FileObserver observer) {
  Observers& o = observers();
  std::lock_guard lock(o.mutex);
  const int id = o.next++;
  o.byId.emplace(id, std::move(observer));
  return id;
}

void RemoveFileObserver(int id) {
  Observers& o = observers();
  std::lock_guard lock(o.mutex);
  o.byId.erase(id);
}

int AddFailureObserver(FailureObserver observer) {
  Observers& o = observers();
  std::lock_guard lock(o.mutex);
  const int id = o.next++;
  o.failuresById.emplace(id, std::move(observer));
  return id;
}

void RemoveFailureObserver(int id) {
  Observers& o = observers();
  std::lock_guard lock(o.mutex);
  o.failuresById.erase(id);
}

namespace detail {

void Notify(FileEvent event, std::string_view windowsPath) {
  std::vector<FileObserver> called;
  {
    Observers& o = observers();
    std::lock_guard lock(o.mutex);
    for (const auto& [id, observer] : o.byId) called.push_back(observer);
  }
  const AnsiString path(windowsPath);
  for (const FileObserver& observer : called) {
    // The change is already on disk; a failing observer must not turn it into a failure.
    try {
      observer(event, path);
    } catch (...) {
    }
  }
}

void NotifyFailure(std::string_view operation) {
  std::vector<FailureObserver> called;
  {
    Observers& o = observers();
    std::lock_guard lock(o.mutex);
    for (const auto& [id, observer] : o.failuresById) called.push_back(observer);
  }
  if (called.empty()) return;
  // The observers may call into this layer; the reason stays the caller's to read afterwards.
  const RecordedError kept = CurrentError();
  const std::string line = std::string(operation) + " failed: " + LastErrorMessage();
  for (const FailureObserver& observer : called) {
    try {
      observer(line);
    } catch (...) {
    }
  }
  Fail(kept.code, kept.path, kept.detail);
}

}  // namespace detail
}  // namespace win
