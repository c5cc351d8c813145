// Windows executables written byte by byte for tests: the headers of a 32- or 64-bit PE file
// and one .rsrc section holding a resource tree of the entries given. Enough for a reader of the
// resource directory, not a program that runs. Standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PeResource {
  std::uint16_t type = 24;
  std::uint16_t id = 1;
  std::uint16_t language = 1033;
  std::string data;
};

std::string MakePe(bool is64, const std::vector<PeResource>& resources);

}  // namespace testsupport
