// Malformed input is refused with a message naming the fault and its offset, read from memory
// and from a file alike; cutting a real file anywhere never crashes the reader.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "res/ResFile.h"
#include "support/Throws.h"

using res::FormatError;
using res::ResFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Dword(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
Bytes Sizes(std::uint32_t dataSize, std::uint32_t headerSize) {
  return Dword(dataSize) + Dword(headerSize);
}
Bytes Ordinal(std::uint16_t id) {
  return {0xFF, 0xFF, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
}
// count UTF-16 units of ch, then a NUL when terminated.
Bytes Name(char ch, std::size_t count, bool terminated = true) {
  Bytes b;
  for (std::size_t i = 0; i < count; ++i) b = b + Bytes{static_cast<std::uint8_t>(ch), 0};
  return terminated ? b + Bytes{0, 0} : b;
}
Bytes Zeros(std::size_t n) {
  return Bytes(n, 0);
}

const Bytes kEmpty = Sizes(0, 32) + Ordinal(0) + Ordinal(0) + Zeros(16);
const Bytes kSuffix = Zeros(16);
// A well-formed entry of 3 data bytes and 1 of padding: 36 bytes.
const Bytes kGood = Sizes(3, 32) + Ordinal(10) + Ordinal(1) + kSuffix + Bytes{'a', 'b', 'c', 0};

struct Case {
  const char* what;
  Bytes bytes;
  const char* message;
};

const Case kCases[] = {
    // error case: not a 32-bit resource file at all
    {"empty file",
     {},
     "offset 0x0: the file is empty; a resource file starts with an empty 32-byte entry"},
    {"shorter than the first entry", Zeros(10),
     "offset 0x0: truncated: the empty first entry needs 32 bytes, the file has 10"},
    {"16-bit format",
     Bytes{0xFF, 0x0A, 0x00, 0xFF, 0x01, 0x00, 0x30, 0x10, 0x04, 0x00, 0x00, 0x00, 'a', 'b', 'c',
           'd'},
     "offset 0x0: this is a 16-bit resource file, which is not supported; only 32-bit resource "
     "files can be read"},
    {"no empty first entry", kGood,
     "offset 0x0: not a 32-bit resource file: it does not start with the empty 32-byte entry"},
    // error case: header sizes
    {"truncated header", kEmpty + Sizes(0, 32) + Ordinal(10) + Ordinal(1) + Zeros(4),
     "entry 0 at offset 0x20: truncated: an entry header needs at least 32 bytes, 20 remain"},
    {"header size too small", kEmpty + Sizes(0, 16) + Ordinal(10) + Ordinal(1) + kSuffix,
     "entry 0 at offset 0x20: header size 16 is too small (at least 32)"},
    {"header size past the end", kEmpty + Sizes(0, 4096) + Ordinal(10) + Ordinal(1) + kSuffix,
     "entry 0 at offset 0x20: header size 4096 runs past the end of the file (size 64)"},
    {"absurd header size", kEmpty + Sizes(0, 0xFFFFFFFF) + Ordinal(10) + Ordinal(1) + kSuffix,
     "entry 0 at offset 0x20: header size 4294967295 runs past the end of the file (size 64)"},
    // error case: type and name
    {"unterminated type", kEmpty + Sizes(0, 32) + Name('A', 12, false),
     "entry 0 at offset 0x20: unterminated type: no NUL before the end of the header (header "
     "size 32)"},
    {"unterminated name", kEmpty + Sizes(0, 32) + Ordinal(10) + Name('B', 10, false),
     "entry 0 at offset 0x20: unterminated name: no NUL before the end of the header (header "
     "size 32)"},
    {"ordinal cut by the header's end", kEmpty + Sizes(0, 32) + Name('A', 10) + Bytes{0xFF, 0xFF},
     "entry 0 at offset 0x20: name runs past the end of the header (header size 32)"},
    {"no room for the fixed fields", kEmpty + Sizes(0, 32) + Name('A', 5) + Name('B', 5),
     "entry 0 at offset 0x20: header size 32 is too small for its type and name (48 needed)"},
    // error case: data
    {"data past the end", kEmpty + Sizes(420, 32) + Ordinal(10) + Ordinal(1) + kSuffix + Zeros(4),
     "entry 0 at offset 0x20: data (420 bytes) runs past the end of the file (size 68)"},
    {"absurd data size", kEmpty + Sizes(0xFFFFFFFF, 32) + Ordinal(10) + Ordinal(1) + kSuffix,
     "entry 0 at offset 0x20: data (4294967295 bytes) runs past the end of the file (size 64)"},
    // error case: a later entry; the count and offset name it
    {"second entry's header size", kEmpty + kGood + Sizes(0, 8) + Zeros(24),
     "entry 1 at offset 0x44: header size 8 is too small (at least 32)"},
    {"trailing bytes", kEmpty + kGood + Bytes{1, 2, 3},
     "entry 1 at offset 0x44: truncated: an entry header needs at least 32 bytes, 3 remain"},
};

TEST(ResFileMalformed, RefusedWithWhatAndWhere) {
  restest::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testsupport::ThrownMessage<FormatError>([&] { ResFile::FromBytes(c.bytes); }),
              c.message);
    const auto path = dir / "bad.res";
    restest::WriteAll(path, c.bytes);
    EXPECT_EQ(testsupport::ThrownMessage<FormatError>([&] { ResFile::Open(path); }),
              path.string() + ": " + c.message);
  }
}

// Every prefix of a real file is either refused or read as a file that writes back as itself.
TEST(ResFileMalformed, EveryCutOfARealFile) {
  const Bytes whole = restest::ReadAll(RES_ALL);
  std::size_t accepted = 0;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      ResFile file = ResFile::FromBytes(cut);
      EXPECT_EQ(file.ToBytes(), cut) << "cut at " << n;
      ++accepted;
    } catch (const FormatError&) {
    }
  }
  // The empty entry alone, the 10 entry boundaries before the end, and the 11 cuts that fall
  // in the padding after an entry's data.
  EXPECT_EQ(accepted, 22u);
}

// The entry headers of an open file stay in memory: past the limit a file is refused before
// any is kept, from a file as from memory; at the limit it is read.
TEST(ResFileMalformed, MoreEntriesThanTheLimitAreRefused) {
  const Bytes minimal = Sizes(0, 32) + Ordinal(10) + Ordinal(1) + kSuffix;
  Bytes atLimit;
  atLimit.reserve(kEmpty.size() + (res::kMaxEntries + 1) * minimal.size());
  atLimit.insert(atLimit.end(), kEmpty.begin(), kEmpty.end());
  for (std::size_t i = 0; i < res::kMaxEntries; ++i)
    atLimit.insert(atLimit.end(), minimal.begin(), minimal.end());
  EXPECT_EQ(ResFile::FromBytes(atLimit).size(), res::kMaxEntries);

  const Bytes over = atLimit + minimal;
  const std::string message =
      "entry 1000000 at offset 0x1e84820: too many entries: a resource "
      "file may hold at most 1000000";
  EXPECT_EQ(testsupport::ThrownMessage<FormatError>([&] { ResFile::FromBytes(over); }), message);
  restest::TempDir dir;
  const auto path = dir / "many.res";
  restest::WriteAll(path, over);
  EXPECT_EQ(testsupport::ThrownMessage<FormatError>([&] { ResFile::Open(path); }),
            path.string() + ": " + message);
}

}  // namespace
