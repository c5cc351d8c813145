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

namespace res {

// A resource type or name: an ordinal (0xFFFF + WORD on disk) or a UTF-16 name.
class ResId {
 public:
  ResId() = default;
  static ResId Ordinal(std::uint16_t id) { return ResId(id); }
  static ResId FromName(std::u16string name) { return ResId(std::move(name)); }
  // From ASCII text, for names written in code ("MANIFEST", "TFRMMANIFESTFORM").
  static ResId FromAscii(std::string_view name);

  bool IsOrdinal() const { return std::holds_alternative<std::uint16_t>(v_); }
  std::uint16_t ordinal() const;       // throws std::logic_error on a name
  const std::u16string& name() const;  // throws std::logic_error on an ordinal
  // "24", or the name in UTF-8 between double quotes: "\"TFRMMANIFESTFORM\"".
  std::string ToString() const;

  // Ordinals compare by value; names compare case-insensitively in ASCII, as Windows does.
  bool Matches(const ResId& other) const;
  // Exact equality (names case-sensitive).
  friend bool operator==(const ResId&, const ResId&) = default;

 private:
  explicit ResId(std::uint16_t id) : v_(id) {}
  explicit ResId(std::u16string n) : v_(std::move(n)) {}
  std::variant<std::uint16_t, std::u16string> v_{std::uint16_t{0}};
};

// A refusal to read: what is wrong and at which offset, such as
// "entry 3 at offset 0x1a4: data (4096 bytes) runs past the end of the file (size 420)".
// Entries are counted from 0 after the empty first entry, as index() counts them; Open puts
// the file's path in front.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An I/O fault while reading or writing (errno text and the path), with the errno value when
// the system gave one (0 otherwise), so a caller can tell a full disk from a changed file.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& what, int error = 0)
      : std::runtime_error(what), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

// Where a write put each entry, so that once the written file is in place the entries can be
// read from it without parsing it again (ResFile::ReadFromWritten).
struct WrittenLayout {
  struct Place {
    std::uint64_t offset = 0;      // start of the header
    std::uint64_t dataOffset = 0;  // start of the data
  };
  std::uint64_t firstEntrySize = 0;
  std::vector<Place> places;  // one per entry, in order
};

// The most entries a file may hold to be read: Open and FromBytes refuse a larger one with a
// FormatError before keeping anything, so the memory an open file takes stays bounded (to about
// 130 MB for the headers) whatever the input. Real projects hold dozens to a few thousand.
inline constexpr std::size_t kMaxEntries = 1'000'000;

// The largest file whose bytes an open ResFile keeps a digest of (read once when it is opened or
// written), so that a file only touched since can be told from one rewritten (AdoptUnchangedFile).
// Real projects' files are far smaller; reading a larger one whole would slow every open.
inline constexpr std::uint64_t kDigestLimit = std::uint64_t{16} << 20;

struct Entry {
  ResId type;
  ResId name;
  std::uint32_t dataVersion = 0;
  std::uint16_t memoryFlags = 0x1030;  // MOVEABLE | PURE | DISCARDABLE, what compilers write
  std::uint16_t languageId = 0;
  std::uint32_t version = 0;
  std::uint32_t characteristics = 0;
  std::uint32_t dataSize = 0;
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
