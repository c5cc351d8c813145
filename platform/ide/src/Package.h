// One design-time package in the IDE, and its life as an explicit state. Private to
// platform/ide.
//
//   New         nothing done yet
//   Read        the library is mapped and its package information is checked     (Open)
//   Loaded      its resources are a module and its units' initializations ran    (Initialize)
//   Registered  its units' Register ran; its wizards are in the repository       (Register)
//   Unloading   its wizards are being released and its finalizations run         (Unload)
//   Unloaded    its library is closed, or kept mapped while one of its wizards is still
//               referenced elsewhere
//   Failed      a step failed; what had been done was undone as Unload undoes it
//
// Valid calls: Open in New; Initialize in Read; Register in Loaded; Unload in Registered;
// Abandon in any state but Unloading (a no-op once Unloaded or Failed). A step that fails
// throws ide::Error and leaves the state as it was, for the caller to Abandon; a call in any
// other state throws std::logic_error. Unload and Abandon run the same teardown, the only path
// that closes the library.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "PackageInfo.h"
#include "rtl/Resources.h"

namespace ide {

class Ide;

class Package {
 public:
  enum class State { New, Read, Loaded, Registered, Unloading, Unloaded, Failed };

  explicit Package(std::filesystem::path library);
  // Closes a library still open in Read (none of its code ran). The IDE unloads or abandons a
  // package in any later state before it goes.
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  void Open();
  void Initialize();
  void Register(Ide& ide);
  void Unload(Ide& ide);
  void Abandon(Ide& ide);

  State GetState() const { return state_; }
  const std::filesystem::path& Path() const { return path_; }
  // The library's handle (the same for one library under two names); nullptr once closed.
  void* Handle() const { return handle_; }
  std::string Description() const;

 private:
  void Expect(State wanted, const char* call) const;
  // Releases this package's wizards, runs the finalizations of the units initialized, drops the
  // module and closes the library unless a wizard is still referenced.
  void Teardown(Ide& ide);

  std::filesystem::path path_;
  State state_ = State::New;
  void* handle_ = nullptr;
  const TPackageInfo* info_ = nullptr;
  rtl::HMODULE module_ = 0;
  std::size_t unitsInitialized_ = 0;  // how many units' initializations have run
};

}  // namespace ide
