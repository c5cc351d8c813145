// Reads the entry headers of a 32-bit resource file, checking every size against the source
// before it is used, so malformed input ends in a FormatError and never in a large allocation.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Format.h"
#include "Layout.h"

namespace res::detail {
namespace {

using namespace layout;

// Headers are read through a window, so a file of many small entries costs few reads, while the
// data of large entries in between is skipped rather than read.
constexpr std::uint64_t kWindowSize = 4096;

std::string Hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

class Window {
 public:
  explicit Window(const Source& source) : source_(source) {}

  // The bytes [offset, offset + count); the caller has checked them against the size.
  const std::uint8_t* At(std::uint64_t offset, std::uint64_t count) {
    if (auto view = source_.View(offset, count); !view.empty() || count == 0) return view.data();
    if (offset < start_ || offset + count > start_ + buffer_.size()) {
      std::uint64_t size = std::min(std::max(count, kWindowSize), source_.size() - offset);
      buffer_.resize(static_cast<std::size_t>(size));
      source_.Read(offset, buffer_);
      start_ = offset;
    }
    return buffer_.data() + (offset - start_);
  }

 private:
  const Source& source_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
};

class EntryReader {
 public:
  EntryReader(Window& window, std::uint64_t fileSize) : window_(window), fileSize_(fileSize) {}

  SourceEntry Read(std::size_t index, std::uint64_t offset) {
    index_ = index;
    offset_ = offset;
    std::uint64_t remain = fileSize_ - offset;
    if (remain < kMinHeaderSize)
      Fail("truncated: an entry header needs at least " + std::to_string(kMinHeaderSize) +
           " bytes, " + std::to_string(remain) + " remain");

    auto prefix = LoadStruct<EntryPrefix>(window_.At(offset, sizeof(EntryPrefix)));
    std::uint64_t headerSize = prefix.headerSize.get();
    std::uint64_t dataSize = prefix.dataSize.get();
    if (headerSize < kMinHeaderSize)
      Fail("header size " + std::to_string(headerSize) + " is too small (at least " +
           std::to_string(kMinHeaderSize) + ")");
    if (headerSize > remain)
      Fail("header size " + std::to_string(headerSize) + " runs past the end of the file (size " +
           std::to_string(fileSize_) + ")");

    const std::uint64_t headerEnd = offset + headerSize;
    const std::uint8_t* header = window_.At(offset, headerSize);
    std::uint64_t pos = sizeof(EntryPrefix);
    SourceEntry out;
    out.entry.type = ReadId(header, pos, headerSize, "type");
    out.entry.name = ReadId(header, pos, headerSize, "name");
    pos = AlignUp(pos, kSuffixAlign);
    if (pos + sizeof(EntrySuffix) > headerSize)
      Fail("header size " + std::to_string(headerSize) + " is too small for its type and name (" +
           std::to_string(pos + sizeof(EntrySuffix)) + " needed)");
    auto suffix = LoadStruct<EntrySuffix>(header + pos);
    out.entry.dataVersion = suffix.dataVersion.get();
    out.entry.memoryFlags = suffix.memoryFlags.get();
    out.entry.languageId = suffix.languageId.get();
    out.entry.version = suffix.version.get();
    out.entry.characteristics = suffix.characteristics.get();

    if (dataSize > fileSize_ - headerEnd)
      Fail("data (" + std::to_string(dataSize) + " bytes) runs past the end of the file (size " +
           std::to_string(fileSize_) + ")");
    out.entry.dataSize = static_cast<std::uint32_t>(dataSize);
    out.offset = offset;
    out.headerSize = static_cast<std::uint32_t>(headerSize);
    return out;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw FormatError("entry " + std::to_string(index_) + " at offset " + Hex(offset_) + ": " +
                      what);
  }

  ResId ReadId(const std::uint8_t* header, std::uint64_t& pos, std::uint64_t headerSize,
               const char* what) const {
    auto unit = [&](std::uint64_t at) {
      return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8));
    };
    if (pos + 2 <= headerSize && unit(pos) == kOrdinalFlag) {
      if (pos + kOrdinalSize > headerSize)
        Fail(std::string(what) + " runs past the end of the header (header size " +
             std::to_string(headerSize) + ")");
      std::uint16_t id = unit(pos + 2);
      pos += kOrdinalSize;
      return ResId::Ordinal(id);
    }
    std::uint64_t end = pos;
    while (end + 2 <= headerSize && unit(end) != 0) end += 2;
    if (end + 2 > headerSize)
      Fail("unterminated " + std::string(what) +
           ": no NUL before the end of the header (header size " + std::to_string(headerSize) +
           ")");
    std::u16string text;
    text.reserve(static_cast<std::size_t>((end - pos) / 2));
    for (std::uint64_t at = pos; at < end; at += 2) text += static_cast<char16_t>(unit(at));
    pos = end + 2;
    return ResId::FromName(std::move(text));
  }

  Window& window_;
  std::uint64_t fileSize_;
  std::size_t index_ = 0;
  std::uint64_t offset_ = 0;
};

void CheckFirstEntry(Window& window, std::uint64_t size) {
  if (size == 0)
    throw FormatError("offset 0x0: the file is empty; a resource file starts with an empty " +
                      std::to_string(kEmptyEntrySize) + "-byte entry");
  // A 32-bit file opens with a zero data size; the 16-bit format opens with a type, most often
  // an ordinal flagged by a 0xFF byte.
  if (window.At(0, 1)[0] == 0xFF)
    throw FormatError(
        "offset 0x0: this is a 16-bit resource file, which is not supported; only 32-bit "
        "resource files can be read");
  if (size < kEmptyEntrySize)
    throw FormatError("offset 0x0: truncated: the empty first entry needs " +
                      std::to_string(kEmptyEntrySize) + " bytes, the file has " +
                      std::to_string(size));
  static constexpr std::uint8_t kExpected[16] = {
      0, 0, 0, 0, kEmptyEntrySize, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  if (!std::equal(std::begin(kExpected), std::end(kExpected), window.At(0, sizeof kExpected)))
    throw FormatError("offset 0x0: not a 32-bit resource file: it does not start with the empty " +
                      std::to_string(kEmptyEntrySize) + "-byte entry");
}

}  // namespace

std::uint64_t RecordSize(std::uint64_t offset, std::uint64_t headerSize, std::uint64_t dataSize,
                         std::uint64_t sourceSize) {
  return std::min(AlignUp(offset + headerSize + dataSize, kDataAlign), sourceSize) - offset;
}

std::uint64_t ParseEntries(const Source& source, const std::function<void(std::size_t)>& reserve,
                           const std::function<void(SourceEntry&&)>& add) {
  Window window(source);
  const std::uint64_t size = source.size();
  CheckFirstEntry(window, size);
  // Every entry advances by at least its minimal header, so both walks end.
  auto next = [](std::uint64_t offset, std::uint64_t headerSize, std::uint64_t dataSize) {
    return AlignUp(offset + headerSize + dataSize, kEntryAlign);
  };
  // A first walk over the sizes alone counts the entries, so that a file of too many is refused
  // before anything is kept and the entries are stored without growing their storage. It stops
  // at the first entry that does not fit; the second walk says what is wrong with it.
  std::size_t count = 0;
  for (std::uint64_t offset = kEmptyEntrySize; offset < size && size - offset >= kMinHeaderSize;) {
    auto prefix = LoadStruct<EntryPrefix>(window.At(offset, sizeof(EntryPrefix)));
    const std::uint64_t headerSize = prefix.headerSize.get();
    const std::uint64_t dataSize = prefix.dataSize.get();
    if (headerSize < kMinHeaderSize || headerSize > size - offset ||
        dataSize > size - offset - headerSize)
      break;
    if (count == kMaxEntries)
      throw FormatError("entry " + std::to_string(count) + " at offset " + Hex(offset) +
                        ": too many entries: a resource file may hold at most " +
                        std::to_string(kMaxEntries));
    ++count;
    offset = next(offset, headerSize, dataSize);
  }
  reserve(count);

  EntryReader reader(window, size);
  std::size_t index = 0;
  for (std::uint64_t offset = kEmptyEntrySize; offset < size; ++index) {
    SourceEntry e = reader.Read(index, offset);
    offset = next(e.offset, e.headerSize, e.entry.dataSize);
    add(std::move(e));
  }
  return kEmptyEntrySize;
}

}  // namespace res::detail
