// Who is told what changed on disk: the observers the IDE adds to collect a command's changes.
#include <map>
#include <mutex>
#include <vector>

#include "Internal.h"

namespace win {
namespace {

struct Observers {
  std::mutex mutex;
  std::map<int, FileObserver> byId;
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

}  // namespace detail
}  // namespace win
