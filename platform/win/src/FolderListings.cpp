// Folder listings: one reader of a folder's names, and the listings a FolderListingScope keeps so
// that many lookups in few folders list each folder once.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>

#include "Internal.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace win {
namespace detail {

std::u16string FoldCase(std::string_view utf8) {
  return rtl::WideUpperCase(rtl::Utf8ToUtf16(utf8));
}

FolderListing::FolderListing(std::vector<std::string> names) : names_(std::move(names)) {
  std::sort(names_.begin(), names_.end());
}

bool FolderListing::Has(std::string_view name) const {
  return std::binary_search(names_.begin(), names_.end(), name,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

std::optional<std::string> FolderListing::MatchIgnoringCase(std::string_view name) const {
  if (!foldedMade_) {
    // Each name folded once for the listing's life, so lookups stay cheap in a large folder.
    folded_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) folded_.emplace(FoldCase(names_[i]), i);
    foldedMade_ = true;
  }
  const auto it = folded_.find(FoldCase(name));
  if (it == folded_.end()) return std::nullopt;
  return names_[it->second];
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder, int* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  std::vector<std::string> names;
  // Read straight into a buffer of our own: a folder is listed for every project opened, and
  // the directory stream's large buffer on the heap would be taken and given back each time.
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // An entry that cannot be read ends the listing with what was read, as a lookup that stops
    // there would.
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      names.emplace_back(name);
    }
  }
  ::close(fd);
  return names;
}

namespace {

// What a scope keeps at most: the folders it used last, so a group of many projects, each in a
// folder of its own, holds a few listings at a time rather than all of them; and the names of
// those folders together (one folder larger than that is still kept, alone).
constexpr std::size_t kMaxFolders = 64;
constexpr std::size_t kMaxNames = std::size_t{1} << 20;

struct Kept {
  std::string folder;
  std::unique_ptr<FolderListing> listing;  // nullptr: it could not be listed
};

thread_local int scopeDepth = 0;
// While scopeDepth > 0: the folders tried, the most recently used first, and an index into them
// (its keys view the folders' names in the list, which stay where they are).
thread_local std::list<Kept> kept;
thread_local std::unordered_map<std::string_view, std::list<Kept>::iterator> keptIndex;
thread_local std::size_t keptNames = 0;

const Kept* Find(const std::string& folder) {
  const auto it = keptIndex.find(folder);
  if (it == keptIndex.end()) return nullptr;
  kept.splice(kept.begin(), kept, it->second);
  return &*it->second;
}

std::size_t NamesOf(const Kept& k) {
  return k.listing ? k.listing->Size() : 0;
}

void Keep(const std::string& folder, std::unique_ptr<FolderListing> listing) {
  kept.push_front({folder, std::move(listing)});
  keptIndex.emplace(kept.front().folder, kept.begin());
  keptNames += NamesOf(kept.front());
  while (kept.size() > 1 && (kept.size() > kMaxFolders || keptNames > kMaxNames)) {
    keptNames -= NamesOf(kept.back());
    keptIndex.erase(kept.back().folder);
    kept.pop_back();
  }
}

}  // namespace

bool KeepingListings() {
  return scopeDepth > 0;
}

const FolderListing* ListedAlready(const std::string& folder, bool* known) {
  if (known) *known = false;
  if (scopeDepth == 0) return nullptr;
  const Kept* k = Find(folder);
  if (!k) return nullptr;
  if (known) *known = true;
  return k->listing.get();
}

const FolderListing* KeptListing(const std::string& folder) {
  if (scopeDepth == 0) return nullptr;
  if (const Kept* k = Find(folder)) return k->listing.get();
  int error = 0;
  std::optional<std::vector<std::string>> names = ListFolder(folder, &error);
  // A folder that is not there (or no folder, or not ours to read) stays so for the scope;
  // one that could not be opened for want of descriptors or memory is tried again.
  if (!names && error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP &&
      error != ENAMETOOLONG)
    return nullptr;
  Keep(folder, names ? std::make_unique<FolderListing>(std::move(*names)) : nullptr);
  return kept.front().listing.get();
}

void ForgetListings() {
  keptIndex.clear();
  kept.clear();
  keptNames = 0;
}

}  // namespace detail

FolderListingScope::FolderListingScope() {
  ++detail::scopeDepth;
}

FolderListingScope::~FolderListingScope() {
  if (--detail::scopeDepth == 0) detail::ForgetListings();
}

}  // namespace win
