// Pieces shared by the files of the Windows layer: the thread's last error, path mapping with
// its reasons, folder listings, the fault controls and the file observers. Private to
// platform/win.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/TestControls.h"
#include "win/Windows.h"

namespace win::detail {

// Records a failure: its code, the Windows path it concerned and what went wrong in words.
void Fail(std::uint32_t error, std::string_view windowsPath, std::string detail);
// The last error as Fail() recorded it, to put back with Fail() after calls that may change it.
struct RecordedError {
  std::uint32_t code = 0;
  std::string path, detail;
};
RecordedError CurrentError();

// The error code for an errno value; `fallback` for anything without a closer match.
std::uint32_t ErrorFromErrno(int err, std::uint32_t fallback);
// Fail() with the code and the text of an errno value.
void FailErrno(int err, std::string_view windowsPath, std::string_view what,
               std::uint32_t fallback);

// ToLinuxPath, with the reason recorded when the path cannot be mapped.
std::optional<std::filesystem::path> MapPath(std::string_view windowsPath);

// The Linux path a Windows path names when every component is spelled as on disk, with no
// lookup made; std::nullopt when it is not an absolute path on a mapped drive or holds a NUL.
// A caller that finds the file there has found what ToLinuxPath would map it to.
std::optional<std::string> ExactLinuxPath(std::string_view windowsPath);

// How ToLinuxPath's mapping ended, where that is known without another look at the disk.
enum class Mapped {
  Unknown,
  Missing,  // the last component is not in its folder's listing, and the folder is there
};
std::optional<std::filesystem::path> MapPath(std::string_view windowsPath, Mapped& how);

// ---- Folder listings (FolderListings.cpp) ----

// A Linux name as the platform's file systems compare names: UTF-16, upper-cased.
std::u16string FoldCase(std::string_view utf8);

// The entries of a folder (not "." and ".."), as one listing found them.
class FolderListing {
 public:
  explicit FolderListing(std::vector<std::string> names);
  bool Has(std::string_view name) const;
  // The entry whose name equals `name` but for case; the first in name order when several do.
  std::optional<std::string> MatchIgnoringCase(std::string_view name) const;
  std::size_t Size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;  // in name order
  // Folded name -> index into names_, made at the first lookup that needs it.
  mutable std::unordered_map<std::u16string, std::size_t> folded_;
  mutable bool foldedMade_ = false;
};

// The names in a Linux folder; std::nullopt when it cannot be listed (missing, not a folder,
// no right to read it, no descriptor left), with *error set to the errno value.
std::optional<std::vector<std::string>> ListFolder(const std::string& folder, int* error = nullptr);

// Whether a FolderListingScope lives on this thread.
bool KeepingListings();
// While KeepingListings(): the folder's listing, listed now if this scope has not listed it yet
// (or no longer keeps it: a scope keeps the folders it used last); nullptr when it cannot be
// listed (also remembered), and outside a scope. Valid until the next folder is listed.
const FolderListing* KeptListing(const std::string& folder);
// The folder's listing only if it was listed already in this scope: never touches the disk.
// *known is set to whether the folder was tried (a folder that could not be listed is known).
const FolderListing* ListedAlready(const std::string& folder, bool* known = nullptr);
// Forgets every listing kept: for a change made to the disk through this layer.
void ForgetListings();

// While a FolderSyncBatch defers the folder's sync: syncs it now, so that what was written into
// it is durable before a change that must come after it (a deletion).
void SyncDeferredFolder(const std::filesystem::path& folder);

// The error of the first fault that applies to this operation (and uses it up), if any.
std::optional<std::uint32_t> TakeFault(FileOp op, std::string_view windowsPath);

void Notify(FileEvent event, std::string_view windowsPath);
// Tells the failure observers that `operation` ("Read", "Write", "Delete") failed, with the
// reason the last error holds.
void NotifyFailure(std::string_view operation);

}  // namespace win::detail
