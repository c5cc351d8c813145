// Loads the terminal front end's library on first use. ncurses and its terminal database are
// loaded with it, so a program that never draws in the terminal (a key script, --list,
// --version) starts without them.
#include <dlfcn.h>

#include <string>

#include "rtl/Exception.h"
#include "vcl/Terminal.h"

namespace vcl {
namespace {

constexpr const char* kEntry = "RanvikStartTerminalFrontEnd";

}  // namespace

std::unique_ptr<FrontEnd> StartTerminalFrontEnd(const std::filesystem::path& file) {
  // Kept loaded to the end of the process: the front end's code may run until then.
  static void* const library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    throw rtl::Exception(std::string("cannot load the terminal front end: ") +
                         (why ? why : file.string()));
  }
  using Start = FrontEnd* (*)();
  const auto start = reinterpret_cast<Start>(::dlsym(library, kEntry));
  if (!start)
    throw rtl::Exception(std::string("cannot load the terminal front end: ") + file.string() +
                         " has no " + kEntry);
  return std::unique_ptr<FrontEnd>(start());
}

}  // namespace vcl
