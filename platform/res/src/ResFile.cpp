// The resource file model: entry headers in file order, each remembering where its bytes sit in
// the source until it is renamed, given new data, or added.
#include "res/ResFile.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "Format.h"
#include "Layout.h"
#include "Source.h"

namespace res {

using detail::Source;
using detail::SourceEntry;

namespace {

// One entry: its header values, where it sits in the source when it came from there, and what
// was changed. Kept small, since a file of many small entries holds one per entry.
struct Record {
  static constexpr std::uint64_t kNotFromSource = UINT64_MAX;

  Entry entry;
  std::uint64_t offset = kNotFromSource;  // of its header in the source
  std::uint32_t headerSize = 0;           // in the source
  bool headerChanged = false;
  std::unique_ptr<std::vector<std::uint8_t>> data;  // replaces the source's data when set

  explicit Record(SourceEntry&& e)
      : entry(std::move(e.entry)), offset(e.offset), headerSize(e.headerSize) {}
  Record(Entry e, std::vector<std::uint8_t> bytes)
      : entry(std::move(e)),
        headerChanged(true),
        data(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes))) {}

  bool FromSource() const { return offset != kNotFromSource; }
  std::uint64_t DataOffset() const { return offset + headerSize; }
  bool Untouched() const { return FromSource() && !headerChanged && !data; }
};

}  // namespace

struct ResFile::Impl {
  std::unique_ptr<Source> source;
  std::uint64_t firstEntrySize = 0;  // of the source's empty entry; 0 when there is no source
  std::vector<Record> records;
  bool modified = false;

  Record& at(std::size_t index) {
    if (index >= records.size())
      throw std::out_of_range("resource entry " + std::to_string(index) + " out of range (" +
                              std::to_string(records.size()) + " entries)");
    return records[index];
  }

  bool Taken(const ResId& type, const ResId& name, std::uint16_t language,
             std::optional<std::size_t> except) const {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (except && *except == i) continue;
      const Entry& e = records[i].entry;
      if (e.languageId == language && e.type.Matches(type) && e.name.Matches(name)) return true;
    }
    return false;
  }

  void Load(std::unique_ptr<Source> from) {
    firstEntrySize = detail::ParseEntries(
        *from, [this](std::size_t count) { records.reserve(count); },
        [this](SourceEntry&& e) { records.emplace_back(std::move(e)); });
    source = std::move(from);
  }

  void Write(detail::Sink& sink, WrittenLayout* layout) const;
};

// Untouched stretches of the source go across in as few copies as possible; everything else gets
// a fresh header and its data padded to a DWORD.
void ResFile::Impl::Write(detail::Sink& sink, WrittenLayout* layout) const {
  if (layout) {
    layout->places.clear();
    layout->places.reserve(records.size());
  }
  // The run of source bytes not yet copied.
  std::uint64_t runStart = 0, runSize = 0;
  auto flush = [&] {
    if (runSize > 0) sink.Copy(*source, runStart, runSize);
    runSize = 0;
  };
  auto copyRange = [&](std::uint64_t offset, std::uint64_t size) {
    if (runSize > 0 && runStart + runSize == offset) {
      runSize += size;
      return;
    }
    flush();
    runStart = offset;
    runSize = size;
  };
  static constexpr std::uint8_t kZeros[layout::kDataAlign] = {};
  auto pad = [&](std::uint64_t pending) {
    std::uint64_t at = sink.written() + pending;
    std::uint64_t fill = layout::AlignUp(at, layout::kDataAlign) - at;
    if (fill == 0) return;
    flush();
    sink.Append(std::span(kZeros).first(static_cast<std::size_t>(fill)));
  };

  if (firstEntrySize > 0)
    copyRange(0, firstEntrySize);
  else
    sink.Append(detail::EncodeEmptyEntry());
  if (layout) layout->firstEntrySize = sink.written() + runSize;

  for (const Record& r : records) {
    pad(runSize);
    const std::uint64_t at = sink.written() + runSize;
    if (r.Untouched()) {
      if (layout) layout->places.push_back({at, at + r.headerSize});
      copyRange(r.offset,
                detail::RecordSize(r.offset, r.headerSize, r.entry.dataSize, source->size()));
      continue;
    }
    flush();
    sink.Append(detail::EncodeHeader(r.entry));
    if (layout) layout->places.push_back({at, sink.written()});
    if (r.data)
      sink.Append(*r.data);
    else
      sink.Copy(*source, r.DataOffset(), r.entry.dataSize);
    pad(0);
  }
  flush();
}

ResFile::ResFile() : impl_(std::make_unique<Impl>()) {}
ResFile::ResFile(ResFile&&) noexcept = default;
ResFile& ResFile::operator=(ResFile&&) noexcept = default;
ResFile::~ResFile() = default;

ResFile ResFile::Open(const std::filesystem::path& path) {
  ResFile file;
  auto source = detail::OpenFileSource(path);
  try {
    file.impl_->Load(std::move(source));
  } catch (const FormatError& e) {
    throw FormatError(path.string() + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw IoError(path.string() + ": not enough memory to read its entries");
  }
  file.impl_->source->Release();  // opened held for the headers; closed until needed again
  return file;
}

ResFile ResFile::FromBytes(std::span<const std::uint8_t> bytes) {
  ResFile file;
  file.impl_->Load(detail::MemorySource(bytes));
  return file;
}

std::size_t ResFile::size() const {
  return impl_->records.size();
}

const Entry& ResFile::entry(std::size_t index) const {
  return impl_->at(index).entry;
}

std::vector<std::uint8_t> ResFile::Data(std::size_t index) const {
  const Record& r = impl_->at(index);
  if (r.data) return *r.data;
  std::vector<std::uint8_t> out(r.entry.dataSize);
  impl_->source->Read(r.DataOffset(), out);
  return out;
}

std::span<const std::uint8_t> ResFile::DataView(std::size_t index) const {
  const Record& r = impl_->at(index);
  if (r.data) return *r.data;
  return impl_->source->View(r.DataOffset(), r.entry.dataSize);
}

std::optional<std::size_t> ResFile::Find(const ResId& type, const ResId& name,
                                         std::optional<std::uint16_t> language) const {
  for (std::size_t i = 0; i < impl_->records.size(); ++i) {
    const Entry& e = impl_->records[i].entry;
    if (language && e.languageId != *language) continue;
    if (e.type.Matches(type) && e.name.Matches(name)) return i;
  }
  return std::nullopt;
}

bool ResFile::Rename(std::size_t index, const ResId& type, const ResId& name) {
  Record& r = impl_->at(index);
  detail::CheckWritable(type, "type");
  detail::CheckWritable(name, "name");
  if (impl_->Taken(type, name, r.entry.languageId, index)) return false;
  if (r.entry.type == type && r.entry.name == name) return true;
  r.entry.type = type;
  r.entry.name = name;
  r.headerChanged = true;
  impl_->modified = true;
  return true;
}

bool ResFile::Add(Entry header, std::vector<std::uint8_t> data) {
  detail::CheckWritable(header.type, "type");
  detail::CheckWritable(header.name, "name");
  if (data.size() > UINT32_MAX) throw std::length_error("resource data larger than 4 GB");
  if (impl_->Taken(header.type, header.name, header.languageId, std::nullopt)) return false;
  header.dataSize = static_cast<std::uint32_t>(data.size());
  impl_->records.emplace_back(std::move(header), std::move(data));
  impl_->modified = true;
  return true;
}

void ResFile::Remove(std::size_t index) {
  impl_->at(index);
  impl_->records.erase(impl_->records.begin() + static_cast<std::ptrdiff_t>(index));
  impl_->modified = true;
}

void ResFile::SetData(std::size_t index, std::vector<std::uint8_t> data) {
  Record& r = impl_->at(index);
  if (data.size() > UINT32_MAX) throw std::length_error("resource data larger than 4 GB");
  r.entry.dataSize = static_cast<std::uint32_t>(data.size());
  r.data = std::make_unique<std::vector<std::uint8_t>>(std::move(data));
  impl_->modified = true;
}

bool ResFile::Modified() const {
  return impl_->modified;
}

std::optional<base::FileStamp> ResFile::Stamp() const {
  return impl_->source ? impl_->source->Stamp() : std::nullopt;
}

bool ResFile::AdoptUnchangedFile() {
  return impl_->source && impl_->source->AdoptUnchanged();
}

void ResFile::WriteTo(int fd, WrittenLayout* layout) const {
  // One open of the source for the whole copy, checked once.
  detail::SourceHold hold(impl_->source.get());
  if (impl_->source && impl_->source->IsSameFile(fd))
    throw IoError(
        "cannot write a resource file over the file it is being read from; write a temporary "
        "file and rename it into place");
  detail::FdSink sink(fd);
  impl_->Write(sink, layout);
  if (layout) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      layout->digestStamp = base::StampOf(st);
      layout->digest = detail::DigestOfDescriptor(fd, layout->digestStamp);
    }
  }
}

void ResFile::ReadFromWritten(const std::filesystem::path& path, const base::FileStamp& stamp,
                              WrittenLayout layout) {
  Impl& m = *impl_;
  if (layout.places.size() != m.records.size())
    throw std::logic_error("the layout is not the one this file wrote");
  m.source =
      detail::FileSourceAt(path, stamp, layout.digestStamp == stamp ? layout.digest : std::nullopt);
  m.firstEntrySize = layout.firstEntrySize;
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    Record& r = m.records[i];
    const WrittenLayout::Place& p = layout.places[i];
    r.offset = p.offset;
    r.headerSize = static_cast<std::uint32_t>(p.dataOffset - p.offset);
    r.headerChanged = false;
    r.data.reset();
  }
  m.modified = false;
}

std::vector<std::uint8_t> ResFile::ToBytes() const {
  detail::VectorSink sink;
  detail::SourceHold hold(impl_->source.get());
  impl_->Write(sink, nullptr);
  return sink.Take();
}

}  // namespace res
