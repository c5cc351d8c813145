// ranvik-ide: the IDE program.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "App.h"
#include "LogSink.h"
#include "Options.h"

int main(int argc, char** argv) {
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
