#include "support/PeFixture.h"

#include <map>

namespace testsupport {

namespace {

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionAt = 0x200;

void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The resource tree, its offsets relative to the section's start.
std::string ResourceSection(const std::vector<PeResource>& resources) {
  std::map<std::uint16_t, std::map<std::uint16_t, std::vector<const PeResource*>>> tree;
  for (const PeResource& r : resources) tree[r.type][r.id].push_back(&r);
  // Sizes first: the root, each type's directory, each name's directory, then the data entries
  // and the data.
  std::size_t size = 16 + 8 * tree.size();
  for (const auto& [type, names] : tree) {
    size += 16 + 8 * names.size();
    for (const auto& [id, languages] : names) size += 16 + 8 * languages.size();
  }
  const std::size_t dataEntries = size;
  size += 16 * resources.size();
  std::string b(size, '\0');
  std::size_t next = 16 + 8 * tree.size();  // where the next directory goes
  std::size_t entry = dataEntries;
  Put16(b, 14, static_cast<std::uint16_t>(tree.size()));
  std::size_t typeSlot = 16;
  for (const auto& [type, names] : tree) {
    Put32(b, typeSlot, type);
    Put32(b, typeSlot + 4, 0x80000000u | static_cast<std::uint32_t>(next));
    typeSlot += 8;
    const std::size_t namesAt = next;
    next += 16 + 8 * names.size();
    Put16(b, namesAt + 14, static_cast<std::uint16_t>(names.size()));
    std::size_t nameSlot = namesAt + 16;
    for (const auto& [id, languages] : names) {
      Put32(b, nameSlot, id);
      Put32(b, nameSlot + 4, 0x80000000u | static_cast<std::uint32_t>(next));
      nameSlot += 8;
      const std::size_t languagesAt = next;
      next += 16 + 8 * languages.size();
      Put16(b, languagesAt + 14, static_cast<std::uint16_t>(languages.size()));
      std::size_t languageSlot = languagesAt + 16;
      for (const PeResource* r : languages) {
        Put32(b, languageSlot, r->language);
        Put32(b, languageSlot + 4, static_cast<std::uint32_t>(entry));
        languageSlot += 8;
        while (b.size() % 4) b += '\0';
        Put32(b, entry, kSectionRva + static_cast<std::uint32_t>(b.size()));
        Put32(b, entry + 4, static_cast<std::uint32_t>(r->data.size()));
        b += r->data;
        entry += 16;
      }
    }
  }
  return b;
}

}  // namespace

std::string MakePe(bool is64, const std::vector<PeResource>& resources) {
  const std::string section = ResourceSection(resources);
  const std::uint16_t optionalSize = is64 ? 240 : 224;
  std::string b(kSectionAt, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(b, 0x44, is64 ? 0x8664 : 0x14C);  // machine
  Put16(b, 0x46, 1);                      // one section
  Put16(b, 0x54, optionalSize);
  Put16(b, 0x56, is64 ? 0x22 : 0x102);  // an executable image
  const std::size_t opt = 0x58;
  Put16(b, opt, is64 ? 0x20B : 0x10B);
  const std::size_t count = opt + (is64 ? 108 : 92);
  Put32(b, count, 16);
  Put32(b, count + 4 + 8 * 2, kSectionRva);
  Put32(b, count + 4 + 8 * 2 + 4, static_cast<std::uint32_t>(section.size()));
  const std::size_t header = opt + optionalSize;
  b.replace(header, 6, ".rsrc\0", 6);
  const std::uint32_t raw = (static_cast<std::uint32_t>(section.size()) + 0x1FF) & ~0x1FFu;
  Put32(b, header + 8, static_cast<std::uint32_t>(section.size()));
  Put32(b, header + 12, kSectionRva);
  Put32(b, header + 16, raw);
  Put32(b, header + 20, kSectionAt);
  b += section;
  b.resize(kSectionAt + raw, '\0');
  return b;
}

}  // namespace testsupport
