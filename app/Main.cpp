// ranvik-ide: the IDE program.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "App.h"
#include "LogSink.h"
#include "Options.h"

int main(int argc, char** argv) {
  // A write past a file-size limit, or to a log pipe whose reader has gone, fails like any
  // other write instead of killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return app::Run(args);
  } catch (const app::UsageError& e) {
    std::fprintf(stderr, "ranvik-ide: %s\n", app::EscapeControls(e.what()).c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ranvik-ide: %s\n", app::EscapeControls(e.what()).c_str());
    return 1;
  }
}
