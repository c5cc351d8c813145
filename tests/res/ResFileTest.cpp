// Reading, editing and writing files compiled by the resource compiler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "TestFiles.h"
#include "base/FileStamp.h"
#include "res/ResFile.h"
#include "support/Throws.h"

using res::Entry;
using res::ResFile;
using res::ResId;
using restest::ReadAll;
using restest::TempDir;

namespace {

const std::filesystem::path kAll = RES_ALL;
const std::filesystem::path kData = RES_TEST_DATA;

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(ResFileRead, ListsEveryEntryOfTheCompiledScriptInFileOrder) {
  ResFile file = ResFile::Open(kAll);
  EXPECT_EQ(restest::Dump(file), restest::ReadBytes(kData / "all.dump"));
  EXPECT_FALSE(file.Modified());
}

TEST(ResFileRead, DataComesFromTheSourceOnDemand) {
  ResFile file = ResFile::Open(kAll);
  auto manifest = file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(file.Data(*manifest), ReadAll(kData / "x.manifest"));
  EXPECT_TRUE(file.DataView(*manifest).empty());  // still in the file

  auto blob = file.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("AB"));
  ASSERT_TRUE(blob);
  EXPECT_EQ(file.Data(*blob), ReadAll(kData / "blob.bin"));

  auto bytes = ReadAll(kAll);
  ResFile memory = ResFile::FromBytes(bytes);
  auto view = memory.DataView(*manifest);
  EXPECT_EQ(std::vector<std::uint8_t>(view.begin(), view.end()), ReadAll(kData / "x.manifest"));
  EXPECT_GE(view.data(), bytes.data());  // in place, not a copy
  EXPECT_LT(view.data(), bytes.data() + bytes.size());
}

TEST(ResFileRead, FindsByTypeNameAndLanguage) {
  ResFile file = ResFile::Open(kAll);
  const ResId rcdata = ResId::Ordinal(10);
  auto first = file.Find(rcdata, ResId::FromAscii("GREETING"));
  auto german = file.Find(rcdata, ResId::FromAscii("GREETING"), 0x0407);
  auto english = file.Find(rcdata, ResId::FromAscii("greeting"), 0x0409);
  ASSERT_TRUE(first && german && english);
  EXPECT_EQ(*first, *english);  // without a language: the first in file order
  EXPECT_EQ(file.Data(*english), Bytes("hi!"));
  EXPECT_EQ(file.Data(*german), Bytes("hallo"));
  EXPECT_FALSE(file.Find(rcdata, ResId::FromAscii("GREETING"), 0x040C));
  // A name never matches an ordinal, even one that reads the same.
  EXPECT_FALSE(file.Find(ResId::Ordinal(24), ResId::FromAscii("1")));
  EXPECT_TRUE(file.Find(ResId::FromAscii("customtype"), ResId::FromAscii("abc")));
  EXPECT_FALSE(file.Find(ResId::Ordinal(24), ResId::Ordinal(2)));
}

// Read then written back unchanged, through every path, gives the same bytes.
TEST(ResFileWrite, UnchangedRoundTripIsByteIdentical) {
  TempDir dir;
  const auto original = ReadAll(kAll);
  ResFile file = ResFile::Open(kAll);
  EXPECT_EQ(file.ToBytes(), original);
  restest::SaveTo(file, dir / "copy.res");
  EXPECT_EQ(ReadAll(dir / "copy.res"), original);
  EXPECT_EQ(ResFile::FromBytes(original).ToBytes(), original);
}

// Every header written fresh comes out as the resource compiler writes it.
TEST(ResFileWrite, FreshHeadersMatchTheResourceCompiler) {
  const auto original = ReadAll(kAll);
  ResFile source = ResFile::FromBytes(original);
  ResFile rebuilt;
  for (std::size_t i = 0; i < source.size(); ++i)
    ASSERT_TRUE(rebuilt.Add(source.entry(i), source.Data(i)));
  EXPECT_TRUE(rebuilt.Modified());
  EXPECT_EQ(rebuilt.ToBytes(), original);
}

TEST(ResFileWrite, EmptyFileIsTheEmptyFirstEntry) {
  const std::vector<std::uint8_t> expected = {0, 0,    0,    0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0,
                                              0, 0xFF, 0xFF, 0, 0,    0, 0, 0, 0,    0,    0,
                                              0, 0,    0,    0, 0,    0, 0, 0, 0,    0};
  EXPECT_EQ(ResFile().ToBytes(), expected);
  EXPECT_EQ(ResFile::FromBytes(expected).size(), 0u);
}

// The manifest renamed as the add-in does it: the rest of the file stays as it was.
TEST(ResFileEdit, RenameKeepsDataFlagsLanguageAndTheOtherBytes) {
  TempDir dir;
  const auto original = ReadAll(kAll);
  ResFile file = ResFile::Open(kAll);
  const auto index = *file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  const Entry before = file.entry(index);
  ASSERT_TRUE(file.Rename(index, before.type, ResId::FromAscii("2")));
  EXPECT_TRUE(file.Modified());
  restest::SaveTo(file, dir / "renamed.res");

  const auto written = ReadAll(dir / "renamed.res");
  ResFile reread = ResFile::FromBytes(written);
  ASSERT_EQ(reread.size(), file.size());
  const Entry& after = reread.entry(index);
  EXPECT_EQ(after.type, ResId::Ordinal(24));
  EXPECT_EQ(after.name, ResId::FromAscii("2"));
  EXPECT_EQ(after.languageId, before.languageId);
  EXPECT_EQ(after.memoryFlags, before.memoryFlags);
  EXPECT_EQ(reread.Data(index), ReadAll(kData / "x.manifest"));
  EXPECT_FALSE(reread.Find(ResId::Ordinal(24), ResId::Ordinal(1)));

  // Entries before and after the renamed one are the original bytes.
  ResFile orig = ResFile::FromBytes(original);
  for (std::size_t i = 0; i < orig.size(); ++i) {
    if (i == index) continue;
    EXPECT_EQ(reread.Data(i), orig.Data(i)) << i;
  }
  // The ordinal 1 and the name "2" take 4 bytes each: the file keeps its size, and only those
  // 4 bytes differ.
  ASSERT_EQ(written.size(), original.size());
  std::size_t first = written.size(), last = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == original[i]) continue;
    first = std::min(first, i);
    last = i;
  }
  ASSERT_LT(first, written.size());
  EXPECT_LT(last - first, 4u);
  EXPECT_EQ(ResFile::FromBytes(written).ToBytes(), written);
}

TEST(ResFileEdit, RenameIsRefusedOnACollisionAndLeavesTheFileAlone) {
  ResFile file = ResFile::Open(kAll);
  const auto abc = *file.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("ABC"));
  // Names collide case-insensitively.
  EXPECT_FALSE(file.Rename(abc, ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("ab")));
  EXPECT_EQ(file.entry(abc).name, ResId::FromAscii("ABC"));
  EXPECT_FALSE(file.Modified());
  EXPECT_EQ(file.ToBytes(), ReadAll(kAll));

  // The same name in another language is no collision.
  const auto german = *file.Find(ResId::Ordinal(10), ResId::FromAscii("GREETING"), 0x0407);
  const auto english = *file.Find(ResId::Ordinal(10), ResId::FromAscii("GREETING"), 0x0409);
  EXPECT_TRUE(file.Rename(german, ResId::Ordinal(10), ResId::FromAscii("HELLO")));
  EXPECT_TRUE(file.Rename(english, ResId::Ordinal(10), ResId::FromAscii("hello")));
  // Renaming an entry to its own name is no collision with itself.
  EXPECT_TRUE(file.Rename(abc, ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("ABC")));
}

TEST(ResFileEdit, AddRemoveAndSetDataWriteAValidFile) {
  TempDir dir;
  ResFile file = ResFile::Open(kAll);
  const std::size_t count = file.size();
  Entry added;
  added.type = ResId::Ordinal(24);
  added.name = ResId::Ordinal(1);
  added.languageId = 0x0407;  // the manifest's id is free in German
  EXPECT_TRUE(file.Add(added, Bytes("odd")));
  EXPECT_FALSE(file.Add(added, Bytes("again")));  // taken now
  added.languageId = 0x0409;
  EXPECT_FALSE(file.Add(added, Bytes("taken")));  // the compiled manifest

  const auto abc = *file.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("ABC"));
  file.Remove(abc);
  const auto blob = *file.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("AB"));
  file.SetData(blob, Bytes("fresh data"));
  restest::SaveTo(file, dir / "edited.res");

  ResFile reread = ResFile::Open(dir / "edited.res");
  ASSERT_EQ(reread.size(), count);
  EXPECT_FALSE(reread.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("ABC")));
  EXPECT_EQ(reread.Data(*reread.Find(ResId::Ordinal(24), ResId::Ordinal(1), 0x0407)), Bytes("odd"));
  EXPECT_EQ(reread.Data(*reread.Find(ResId::FromAscii("CUSTOMTYPE"), ResId::FromAscii("AB"))),
            Bytes("fresh data"));
  EXPECT_EQ(reread.Data(*reread.Find(ResId::Ordinal(24), ResId::Ordinal(1), 0x0409)),
            ReadAll(kData / "x.manifest"));
  EXPECT_EQ(reread.entry(reread.size() - 1).languageId, 0x0407);
  EXPECT_EQ(ReadAll(dir / "edited.res").size() % 4, 0u);
}

// A last entry without its padding is read, and an entry added after it starts aligned.
TEST(ResFileEdit, AddAfterALastEntryWithoutPadding) {
  auto bytes = ReadAll(kAll);
  ResFile file = ResFile::FromBytes(bytes);
  const Entry last = file.entry(file.size() - 1);
  ResFile odd;
  ASSERT_TRUE(odd.Add(last, Bytes("abcde")));
  auto unpadded = odd.ToBytes();
  unpadded.resize(unpadded.size() - 3);

  ResFile reread = ResFile::FromBytes(unpadded);
  EXPECT_EQ(reread.ToBytes(), unpadded);
  Entry next = last;
  next.name = ResId::FromAscii("NEXT");
  ASSERT_TRUE(reread.Add(next, Bytes("x")));
  const auto rewritten = reread.ToBytes();
  ResFile again = ResFile::FromBytes(rewritten);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again.Data(0), Bytes("abcde"));
  EXPECT_EQ(again.Data(1), Bytes("x"));
}

TEST(ResFileEdit, BadIndexesAndUnwritableNamesAreRefused) {
  ResFile file = ResFile::Open(kAll);
  EXPECT_THROW(file.entry(file.size()), std::out_of_range);
  EXPECT_THROW(file.Data(file.size()), std::out_of_range);
  EXPECT_THROW(file.Remove(file.size()), std::out_of_range);
  EXPECT_THROW(file.Rename(file.size(), ResId::Ordinal(1), ResId::Ordinal(1)), std::out_of_range);
  EXPECT_THROW(file.Rename(0, ResId::Ordinal(1), ResId::FromName(std::u16string(u"a\0b", 3))),
               std::invalid_argument);
  Entry e;
  e.type = ResId::FromName(
      u"\xFFFF"
      u"X");
  e.name = ResId::Ordinal(1);
  EXPECT_THROW(file.Add(e, {}), std::invalid_argument);
  EXPECT_FALSE(file.Modified());
}

// Writing over the file being read would lose its data: refused before anything is written.
TEST(ResFileWrite, RefusesToWriteOverItsOwnSource) {
  TempDir dir;
  const auto path = dir / "own.res";
  std::filesystem::copy_file(kAll, path);
  ResFile file = ResFile::Open(path);
  file.Rename(0, file.entry(0).type, ResId::FromAscii("X"));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(file.WriteTo(fd), res::IoError);
  ::close(fd);
  EXPECT_EQ(ReadAll(path), ReadAll(kAll));
}

TEST(ResFileWrite, FailedWritesAreReported) {
  TempDir dir;
  ResFile file = ResFile::Open(kAll);
  int fd = ::open((dir / "ro.res").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(file.WriteTo(fd), res::IoError);
  ::close(fd);
  int full = ::open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_THROW(file.WriteTo(full), res::IoError);
    ::close(full);
  }
}

// A pipe takes no copy_file_range: the buffered copy writes the same bytes.
TEST(ResFileWrite, WritesToAPipeThroughTheBufferedCopy) {
  ResFile file = ResFile::Open(kAll);
  file.Rename(1, file.entry(1).type, ResId::FromAscii("RENAMED"));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<std::uint8_t> got;
  std::thread reader([&] {
    std::uint8_t buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
  });
  file.WriteTo(fds[1]);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(got, file.ToBytes());
}

TEST(ResFileRead, DataOfAFileThatShrankIsAnIoError) {
  TempDir dir;
  const auto path = dir / "shrinks.res";
  std::filesystem::copy_file(kAll, path);
  ResFile file = ResFile::Open(path);
  std::filesystem::resize_file(path, 64);
  auto manifest = *file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  EXPECT_THROW(file.Data(manifest), res::IoError);
  EXPECT_THROW(file.ToBytes(), res::IoError);
  EXPECT_THROW(restest::SaveTo(file, dir / "out.res"), res::IoError);
}

// The file is not kept open between reads; a file rewritten in place by another program (same
// size even) is refused instead of being read at the old offsets.
TEST(ResFileRead, TheFileIsClosedAndAChangeOnDiskIsRefused) {
  TempDir dir;
  const auto path = dir / "rewritten.res";
  std::filesystem::copy_file(kAll, path);
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = openFiles();
  ResFile file = ResFile::Open(path);
  EXPECT_EQ(openFiles(), before);
  ASSERT_TRUE(file.Stamp());
  const auto manifest = *file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  EXPECT_EQ(file.Data(manifest), ReadAll(kData / "x.manifest"));

  auto bytes = ReadAll(path);
  std::reverse(bytes.begin() + 32, bytes.end());
  restest::WriteAll(path, bytes);
  EXPECT_EQ(testsupport::ThrownMessage<res::IoError>([&] { file.Data(manifest); }),
            path.string() + ": changed on disk by another program since it was read");
  EXPECT_THROW(restest::SaveTo(file, dir / "out.res"), res::IoError);
  std::filesystem::remove(path);
  EXPECT_THROW(file.Data(manifest), res::IoError);
}

// A file whose time alone moved since it was read (touched, or the same bytes put in its place)
// is still the file: it is adopted and read from. Other bytes of the same size, a file gone, or
// a file too large to keep a digest of are not.
TEST(ResFileRead, AFileOnlyTouchedIsAdoptedAndARewrittenOneIsNot) {
  TempDir dir;
  const auto later = [](const std::filesystem::path& p) {
    std::filesystem::last_write_time(p,
                                     std::filesystem::last_write_time(p) + std::chrono::minutes(5));
  };
  const auto original = ReadAll(kAll);
  auto other = original;
  std::reverse(other.begin() + 32, other.end());
  auto big = original;  // one entry of 16 MiB and a little more, after the file's own
  const std::uint32_t size = static_cast<std::uint32_t>(res::kDigestLimit);
  const std::uint8_t header[32] = {static_cast<std::uint8_t>(size),
                                   static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 24),
                                   32,
                                   0,
                                   0,
                                   0,
                                   0xFF,
                                   0xFF,
                                   10,
                                   0,
                                   0xFF,
                                   0xFF,
                                   7,
                                   0};
  big.insert(big.end(), std::begin(header), std::end(header));
  big.resize(big.size() + size);

  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* start;
    std::function<void(const std::filesystem::path&)> change;
    bool adopted;
  };
  const Case cases[] = {
      {"unchanged", &original, [](const auto&) {}, true},
      {"touched", &original, later, true},
      {"same bytes, new file", &original,
       [&](const auto& p) {
         std::filesystem::remove(p);
         restest::WriteAll(p, original);
         later(p);
       },
       true},
      {"other bytes, same size", &original, [&](const auto& p) { restest::WriteAll(p, other); },
       false},
      {"gone", &original, [](const auto& p) { std::filesystem::remove(p); }, false},
      {"touched, above the digest limit", &big, later, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / ("f" + std::to_string(n++) + ".res");
    restest::WriteAll(path, *c.start);
    ResFile file = ResFile::Open(path);
    const auto stamp = file.Stamp();
    c.change(path);
    EXPECT_EQ(file.AdoptUnchangedFile(), c.adopted);
    if (!c.adopted) {
      EXPECT_EQ(file.Stamp(), stamp);
      EXPECT_THROW(restest::SaveTo(file, dir / "out.res"), res::IoError);
      continue;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(file.Stamp(), base::StampOf(st));
    const auto manifest = *file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
    EXPECT_EQ(file.Data(manifest), ReadAll(kData / "x.manifest"));
  }
}

// After a write is in place the file reads from it without parsing it again: every entry's
// data is where the layout says, and writing again copies it all across unchanged.
TEST(ResFileWrite, ReadsFromTheFileItWrote) {
  TempDir dir;
  const auto path = dir / "saved.res";
  ResFile file = ResFile::Open(kAll);
  const ResFile original = ResFile::Open(kAll);
  const auto manifest = *file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  ASSERT_TRUE(file.Rename(manifest, ResId::Ordinal(24), ResId::FromAscii("2")));
  ASSERT_TRUE(file.Add(Entry{ResId::Ordinal(10), ResId::FromAscii("ODD"), 0, 0x30, 0, 0, 0, 0},
                       Bytes("odd")));
  file.SetData(0, Bytes("12345"));

  res::WrittenLayout layout;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  file.WriteTo(fd, &layout);
  ::close(fd);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const base::FileStamp stamp = base::StampOf(st);
  file.ReadFromWritten(path, stamp, layout);

  EXPECT_FALSE(file.Modified());
  EXPECT_EQ(file.Stamp(), stamp);
  const ResFile reread = ResFile::Open(path);
  EXPECT_EQ(restest::Dump(file), restest::Dump(reread));
  ASSERT_EQ(file.size(), reread.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(file.DataView(i).empty());  // in the file now, not in memory
    EXPECT_EQ(file.Data(i), reread.Data(i));
  }
  EXPECT_EQ(file.Data(0), Bytes("12345"));
  EXPECT_EQ(file.Data(manifest), original.Data(manifest));
  EXPECT_EQ(file.ToBytes(), ReadAll(path));
}

// A file written through a descriptor that can also read takes its digest from there: after
// the write is in place, a touch is still that file, other bytes of the same size are not.
TEST(ResFileWrite, TheWrittenFilesDigestIsTakenWhileItIsWritten) {
  for (const bool touched : {true, false}) {
    SCOPED_TRACE(touched ? "touched" : "other bytes, same size");
    TempDir dir;
    const auto path = dir / "saved.res";
    ResFile file = ResFile::Open(kAll);
    file.SetData(0, Bytes("12345"));
    res::WrittenLayout layout;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    file.WriteTo(fd, &layout);
    ::close(fd);
    ASSERT_TRUE(layout.digest.has_value());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    file.ReadFromWritten(path, base::StampOf(st), layout);

    std::vector<std::uint8_t> bytes = ReadAll(path);
    if (!touched) bytes.back() ^= 0xFF;
    std::filesystem::remove(path);  // a new file in its place, as a checkout makes
    restest::WriteAll(path, bytes);
    EXPECT_EQ(file.AdoptUnchangedFile(), touched);
  }
}

TEST(ResFileRead, OpenReportsMissingFilesAndFolders) {
  TempDir dir;
  EXPECT_EQ(testsupport::ThrownMessage<res::IoError>([&] { ResFile::Open(dir / "missing.res"); }),
            (dir / "missing.res").string() + ": cannot open: No such file or directory");
  EXPECT_THROW(ResFile::Open(dir.path()), res::IoError);
  // A pipe is refused without waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe.res").c_str(), 0644), 0);
  EXPECT_THROW(ResFile::Open(dir / "pipe.res"), res::IoError);
}

}  // namespace
