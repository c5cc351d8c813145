#include "Sandbox.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "win/Windows.h"

namespace idetest {

Sandbox::Sandbox() {
  std::string tmpl = (fs::temp_directory_path() / "ide-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  fs::copy(IDE_TEST_DATA, root_ / "Work", fs::copy_options::recursive);
  fs::copy_file(IDE_APP_RES, At("Work\\App\\App.res"));
  fs::copy_file(IDE_TOOL_RES, At("Work\\Lib\\Tool.res"));
  win::MapDrive('C', root_);
}

Sandbox::~Sandbox() {
  win::ResetDrives();
  win::ClearFaults();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path Sandbox::At(const std::string& windowsRelative) const {
  std::string p = windowsRelative;
  for (char& c : p)
    if (c == '\\') c = '/';
  return root_ / p;
}

std::string Sandbox::Read(const std::string& windowsRelative) const {
  std::ifstream in(At(windowsRelative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + windowsRelative);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Sandbox::Write(const std::string& windowsRelative, const std::string& bytes) const {
  fs::create_directories(At(windowsRelative).parent_path());
  std::ofstream out(At(windowsRelative), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Sandbox::Exists(const std::string& windowsRelative) const {
  return fs::exists(At(windowsRelative));
}

void Sandbox::MakeReadOnly(const std::string& windowsRelative) const {
  fs::permissions(At(windowsRelative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

std::string Sandbox::Stamp(const std::string& windowsRelative) const {
  struct stat st {};
  if (::stat(At(windowsRelative).c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + "/" + std::to_string(st.st_size);
}

}  // namespace idetest
