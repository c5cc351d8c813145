// Loads the terminal front end's library on first use. ncurses and its terminal database are
// loaded with it, so a program that never draws in the terminal (a key script, --list,
// --version) starts without them.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "rtl/Exception.h"
#include "vcl/Terminal.h"

namespace vcl {
namespace {

constexpr const char* kLibrary = "libvcl-terminal.so";
constexpr const char* kEntry = "RanvikStartTerminalFrontEnd";

// The library beside this one, whichever folder the program was started from.
std::string LibraryPath() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&StartTerminalFrontEnd), &self) == 0 || !self.dli_fname)
    return kLibrary;
  return (std::filesystem::path(self.dli_fname).parent_path() / kLibrary).string();
}

}  // namespace

std::unique_ptr<FrontEnd> StartTerminalFrontEnd() {
  // Kept loaded to the end of the process: the front end's code may run until then.
  static void* const library = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    throw rtl::Exception(std::string("cannot load the terminal front end: ") +
                         (why ? why : kLibrary));
  }
  using Start = FrontEnd* (*)();
  const auto start = reinterpret_cast<Start>(::dlsym(library, kEntry));
  if (!start)
    throw rtl::Exception(std::string("cannot load the terminal front end: ") + kLibrary +
                         " has no " + kEntry);
  return std::unique_ptr<FrontEnd>(start());
}

}  // namespace vcl
