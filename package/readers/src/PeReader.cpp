#include "readers/PeReader.h"

#include <array>
#include <optional>

namespace readers {

namespace {

constexpr std::uint32_t kResourceDirectory = 2;  // its index among the data directories
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint16_t kMaxSections = 96;  // what the loader takes
constexpr std::size_t kMaxNameLength = 256;

struct Section {
  std::uint32_t virtualAddress = 0, virtualSize = 0, rawSize = 0, rawOffset = 0;
};

// Reads the resource tree, every offset in it relative to its start `base` and within `size`.
class ResourceTree {
 public:
  ResourceTree(const ByteSource& source, std::uint64_t base, std::uint64_t size)
      : source_(source), base_(base), size_(size) {}

  struct Entry {
    ResName name;
    std::uint32_t target = 0;  // a subdirectory (kSubdirectory set) or a data entry
  };

  // The entries of the directory at `offset`; std::nullopt with error_ set on a fault.
  std::optional<std::vector<Entry>> Directory(std::uint32_t offset) {
    std::array<std::uint8_t, 16> head{};
    if (!Read(offset, head)) return Fault("a resource directory at " + Hex(offset));
    const std::size_t count = std::size_t{Le16(head, 12)} + Le16(head, 14);
    if (count > kMaxDirectoryEntries) {
      error_ = "a resource directory holds " + std::to_string(count) + " entries, more than " +
               std::to_string(kMaxDirectoryEntries);
      return std::nullopt;
    }
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::array<std::uint8_t, 8> raw{};
      const std::uint64_t at = std::uint64_t{offset} + 16 + 8 * i;
      if (!Read(at, raw)) return Fault("a resource directory's entry at " + Hex(at));
      Entry entry;
      const std::uint32_t name = Le32(raw, 0);
      entry.target = Le32(raw, 4);
      if (name & kSubdirectory) {
        if (!ReadName(name & ~kSubdirectory, entry.name.text)) return std::nullopt;
      } else {
        entry.name.id = static_cast<std::uint16_t>(name);
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  // A data entry: the data's address in the image and its size.
  bool DataEntry(std::uint32_t offset, std::uint32_t& rva, std::uint32_t& size) {
    std::array<std::uint8_t, 16> raw{};
    if (!Read(offset, raw)) {
      Fault("a resource data entry at " + Hex(offset));
      return false;
    }
    rva = Le32(raw, 0);
    size = Le32(raw, 4);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    return offset <= size_ && out.size() <= size_ - offset && source_.Read(base_ + offset, out);
  }
  bool ReadName(std::uint32_t offset, std::u16string& text) {
    std::array<std::uint8_t, 2> length{};
    if (!Read(offset, length)) return Fault("a resource name at " + Hex(offset)).has_value();
    const std::size_t n = Le16(length, 0);
    if (n > kMaxNameLength) {
      error_ =
          "a resource name at " + Hex(offset) + " is " + std::to_string(n) + " characters long";
      return false;
    }
    std::vector<std::uint8_t> units(2 * n);
    if (!Read(std::uint64_t{offset} + 2, units))
      return Fault("a resource name at " + Hex(offset)).has_value();
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(Le16(units, 2 * i)));
    return true;
  }
  std::optional<std::vector<Entry>> Fault(const std::string& what) {
    error_ = what + " lies outside the resource section";
    return std::nullopt;
  }
  static std::string Hex(std::uint64_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kDigits[n & 15]);
      n >>= 4;
    } while (n);
    return "0x" + s;
  }

  const ByteSource& source_;
  std::uint64_t base_, size_;
  std::string error_;
};

// The file offset of an address of the image, when a section's raw data holds `size` bytes there.
std::optional<std::uint64_t> FileOffset(const std::vector<Section>& sections, std::uint32_t rva,
                                        std::uint32_t size) {
  for (const Section& s : sections) {
    const std::uint64_t span = std::max(s.virtualSize, s.rawSize);
    if (rva < s.virtualAddress || rva - s.virtualAddress >= span) continue;
    const std::uint64_t within = rva - s.virtualAddress;
    if (within > s.rawSize || size > s.rawSize - within) return std::nullopt;
    return std::uint64_t{s.rawOffset} + within;
  }
  return std::nullopt;
}

}  // namespace

const ResManifest* PeScan::Find(std::uint16_t id) const {
  for (const ResManifest& m : manifests)
    if (m.name.Is(id)) return &m;
  return nullptr;
}

PeScan ScanPe(const ByteSource& source) {
  PeScan scan;
  const std::uint64_t fileSize = source.Size();
  std::array<std::uint8_t, 64> dos{};
  if (fileSize < dos.size() || !source.Read(0, dos) || dos[0] != 'M' || dos[1] != 'Z') {
    scan.error = "it is not a Windows executable";
    return scan;
  }
  const std::uint32_t peAt = Le32(dos, 0x3C);
  // The signature, the file header and the optional header up to its data directories.
  std::array<std::uint8_t, 24> head{};
  if (peAt > fileSize || fileSize - peAt < head.size() || !source.Read(peAt, head) ||
      head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0) {
    scan.error = "it is not a Windows executable (no PE header)";
    return scan;
  }
  const std::uint16_t sectionCount = Le16(head, 6);
  const std::uint16_t optionalSize = Le16(head, 20);
  const std::uint64_t optionalAt = std::uint64_t{peAt} + 24;
  if (sectionCount > kMaxSections) {
    scan.error = "its header names " + std::to_string(sectionCount) + " sections";
    return scan;
  }
  std::vector<std::uint8_t> optional(optionalSize);
  if (optionalSize < 2 || !source.Read(optionalAt, optional)) {
    scan.error = "its optional header is cut short";
    return scan;
  }
  const std::uint16_t magic = Le16(optional, 0);
  if (magic != 0x10B && magic != 0x20B) {
    scan.error = "its optional header is of an unknown kind";
    return scan;
  }
  scan.is64 = magic == 0x20B;
  const std::size_t countAt = scan.is64 ? 108 : 92;
  if (optional.size() < countAt + 4) {
    scan.error = "its optional header is cut short";
    return scan;
  }
  const std::uint32_t directories = Le32(optional, countAt);
  const std::size_t resourceAt = countAt + 4 + 8 * kResourceDirectory;
  // No resource directory: nothing embedded.
  if (directories <= kResourceDirectory || optional.size() < resourceAt + 8) return scan;
  const std::uint32_t resourceRva = Le32(optional, resourceAt);
  const std::uint32_t resourceSize = Le32(optional, resourceAt + 4);
  if (resourceRva == 0 || resourceSize == 0) return scan;

  std::vector<Section> sections(sectionCount);
  const std::uint64_t sectionsAt = optionalAt + optionalSize;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    std::array<std::uint8_t, 40> raw{};
    if (!source.Read(sectionsAt + 40u * i, raw)) {
      scan.error = "its section table is cut short";
      return scan;
    }
    sections[i] = {Le32(raw, 12), Le32(raw, 8), Le32(raw, 16), Le32(raw, 20)};
  }
  const std::optional<std::uint64_t> treeAt = FileOffset(sections, resourceRva, 16);
  if (!treeAt) {
    scan.error = "its resource directory lies in no section's data";
    return scan;
  }
  // The tree may be no longer than what the file holds from its start.
  const std::uint64_t treeSize =
      std::min<std::uint64_t>(resourceSize, fileSize > *treeAt ? fileSize - *treeAt : 0);
  ResourceTree tree(source, *treeAt, treeSize);
  const auto types = tree.Directory(0);
  if (!types) {
    scan.error = tree.error();
    return scan;
  }
  for (const ResourceTree::Entry& type : *types) {
    if (!type.name.Is(kManifestType)) continue;
    if (!(type.target & kSubdirectory)) {
      scan.error = "its manifest type entry is not a directory";
      return scan;
    }
    const auto names = tree.Directory(type.target & ~kSubdirectory);
    if (!names) {
      scan.error = tree.error();
      return scan;
    }
    for (const ResourceTree::Entry& name : *names) {
      if (!(name.target & kSubdirectory)) {
        scan.error = "a manifest name entry is not a directory";
        return scan;
      }
      const auto languages = tree.Directory(name.target & ~kSubdirectory);
      if (!languages) {
        scan.error = tree.error();
        return scan;
      }
      for (const ResourceTree::Entry& language : *languages) {
        std::uint32_t rva = 0, size = 0;
        if ((language.target & kSubdirectory) || !tree.DataEntry(language.target, rva, size)) {
          scan.error =
              tree.error().empty() ? "a manifest language entry is not data" : tree.error();
          return scan;
        }
        const std::optional<std::uint64_t> dataAt = FileOffset(sections, rva, size);
        if (!dataAt || *dataAt > fileSize || size > fileSize - *dataAt) {
          scan.error = "a manifest's data lies outside the file";
          return scan;
        }
        if (scan.manifests.size() == kMaxManifests) {
          scan.error = "it holds more than " + std::to_string(kMaxManifests) + " manifests";
          return scan;
        }
        scan.manifests.push_back({name.name, language.name.id.value_or(0), *dataAt, size});
      }
    }
    break;  // the type appears once
  }
  return scan;
}

Piece ReadPeManifest(const ByteSource& source, const ResManifest& entry) {
  return ReadPiece(source, entry.dataOffset, entry.dataSize, kMaxManifestSize);
}

}  // namespace readers
