// The 32-bit Win32 resource file format (.res): read, find, rename, add, delete, write.
// Entry data stays in the source (file or memory) until asked for; saving copies untouched
// ranges across, so a file read and written back unchanged is the same byte for byte. A file
// source is not kept open: it is opened again when its bytes are needed, and refused when it is
// no longer the file that was read. An open file keeps only its entry headers in memory (about
// 130 bytes each, plus long names), and a file of more than kMaxEntries entries is refused.
// Uses base/ (the file stamp, the UTF-16 codec, the write loop), the standard library and POSIX
// file calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/FileStamp.h"
#include "res/Entry.h"
#include "res/Errors.h"
#include "res/Limits.h"
#include "res/ResId.h"

namespace res {

// Where a write put each entry, so that once the written file is in place the entries can be
// read from it without parsing it again (ResFile::ReadFromWritten).
struct WrittenLayout {
  struct Place {
    std::uint64_t offset = 0;      // start of the header
    std::uint64_t dataOffset = 0;  // start of the data
  };
  std::uint64_t firstEntrySize = 0;
  std::vector<Place> places;  // one per entry, in order
  // A digest of the bytes written and the stamp they had, read back through the descriptor
  // written to (when it can be read): the file need not be opened again to take it.
  std::optional<std::uint64_t> digest;
  base::FileStamp digestStamp;
};

class ResFile {
 public:
  // An empty resource file (just the 32-byte first entry).
  ResFile();
  // Reads the entry headers of a file; data stays in the file, which is closed again. Throws
  // FormatError or IoError (also for a pipe or a device, which is never read, and when memory
  // runs out while reading, naming the file).
  static ResFile Open(const std::filesystem::path& path);
  // Reads bytes in memory, which must outlive the ResFile. Throws FormatError.
  static ResFile FromBytes(std::span<const std::uint8_t> bytes);
  // A temporary vector would be gone before the entries are read: refused at compile time.
  static ResFile FromBytes(std::vector<std::uint8_t>&&) = delete;

  ResFile(ResFile&&) noexcept;
  ResFile& operator=(ResFile&&) noexcept;
  ~ResFile();

  std::size_t size() const;
  const Entry& entry(std::size_t index) const;
  // The state of the file read (or last adopted), std::nullopt for bytes in memory and a new
  // file. Reading entry data, or writing, throws IoError once the file on disk is another.
  std::optional<base::FileStamp> Stamp() const;
  // When the file read now has another stamp on disk but the same bytes (only its time moved,
  // as a touch, a checkout or a restore from a backup moves it), reads from it from now on and
  // returns true; also true when the stamp is the same. False when its bytes differ, it cannot be
  // read, there is no file source, or it is larger than kDigestLimit (then it counts as changed).
  bool AdoptUnchangedFile();

  // The entry's data, read from the source on demand (or the bytes given to Add/SetData).
  std::vector<std::uint8_t> Data(std::size_t index) const;
  // For memory sources, the bytes in place without a copy; empty for data still in a file.
  // Data given to Add/SetData is viewed in place too.
  std::span<const std::uint8_t> DataView(std::size_t index) const;

  // Index of the entry of that type and name (and language when given); without a language,
  // the first match in file order.
  std::optional<std::size_t> Find(const ResId& type, const ResId& name,
                                  std::optional<std::uint16_t> language = std::nullopt) const;

  // Renames an entry, keeping its data, flags and language. Refused (false) when another entry
  // already has that type, name and language. Indexes out of range throw std::out_of_range;
  // a name the format cannot hold (a NUL inside, or U+FFFF first) throws std::invalid_argument.
  bool Rename(std::size_t index, const ResId& type, const ResId& name);
  // Adds an entry at the end (false when type, name and language are already taken).
  bool Add(Entry header, std::vector<std::uint8_t> data);
  void Remove(std::size_t index);
  // Replaces an entry's data, keeping its header values.
  void SetData(std::size_t index, std::vector<std::uint8_t> data);
  bool Modified() const;

  // Writes the whole file to an open descriptor at its current position, copying untouched
  // ranges from the source. Throws IoError on a short or failed write, and before writing
  // anything when fd is the very file being read (write a temporary file and rename it).
  // With `layout`, also says where each entry went.
  void WriteTo(int fd, WrittenLayout* layout = nullptr) const;
  // After what WriteTo wrote is in place at `path` (with that stamp): reads from there from now
  // on, everything unmodified, the data given to Add/SetData let go.
  void ReadFromWritten(const std::filesystem::path& path, const base::FileStamp& stamp,
                       WrittenLayout layout);
  // The whole file as bytes (for small files and tests).
  std::vector<std::uint8_t> ToBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace res
