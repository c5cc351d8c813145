// The command line of ranvik-ide: what it asks for, parsed and checked for form, and the help
// text. Nothing here touches the IDE or the disk. Uses only the standard library.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// A fault the user made on the command line or in what it names; main prints
// "ranvik-ide: <message>" and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DriveMapping {
  char letter;  // upper case
  std::filesystem::path directory;
};

struct Options {
  std::optional<std::filesystem::path> package;
  std::vector<DriveMapping> drives;
  std::optional<int> codePage;
  std::optional<int> ppi;
  std::optional<std::string> active;
  bool list = false;
  std::optional<std::string> run;
  std::optional<std::string> keys;  // a file, or "-" for stdin
  int snapshotColumns = 100, snapshotRows = 32;
  bool demo = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;  // projects and project groups, in order
};

// Parses the arguments after the program name. Throws UsageError naming the option at fault.
Options ParseOptions(std::span<const std::string> args);

std::string HelpText();

}  // namespace app
