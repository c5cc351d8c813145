/*
 * Registers an embedded resource blob as a module and checks what lookups return for raw data,
 * strings and icon groups. The fixture registers the blob before its tests and unregisters it
 * afterwards, so a handle belongs to one test. A lookup that finds nothing is expected to give a
 * quiet result, such as 0 or an empty string, while malformed bytes make registration throw.
 */
#include "rtl/Resources.h"

#include <gtest/gtest.h>

#include "support/CodePageGuard.h"

// The array is declared without a bound, so sizeof cannot measure it and the length comes from a
// second symbol.
extern const unsigned char rtlTestRes[];
extern const unsigned long rtlTestRes_size;

namespace {

using testsupport::CodePageGuard;

using res::ResId;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = rtl::RegisterModule("RtlTest", std::span(rtlTestRes, rtlTestRes_size));
  }
  void TearDown() override { rtl::UnregisterModule(module_); }
  rtl::HMODULE module_ = 0;
};

TEST_F(ResourcesTest, ModuleIsRegisteredUnderItsName) {
  EXPECT_NE(module_, 0u);
  EXPECT_EQ(rtl::GetModuleName(module_), "RtlTest");
  EXPECT_EQ(rtl::GetModuleName(0), "");
  // The same bytes may be registered twice. Once unregistered, the second handle must act like
  // module 0: no name and nothing found.
  const rtl::HMODULE second = rtl::RegisterModule("Other", std::span(rtlTestRes, rtlTestRes_size));
  EXPECT_NE(second, module_);
  rtl::UnregisterModule(second);
  EXPECT_EQ(rtl::GetModuleName(second), "");
  EXPECT_EQ(rtl::FindResource(second, ResId::FromAscii("BLOB"), ResId::Ordinal(rtl::RT_RCDATA)),
            0u);
}

TEST_F(ResourcesTest, FindResourceMatchesAsThePlatformDoes) {
  const ResId rcdata = ResId::Ordinal(rtl::RT_RCDATA);
  for (const char* name : {"BLOB", "Blob", "blob"}) {
    const rtl::HRSRC found = rtl::FindResource(module_, ResId::FromAscii(name), rcdata);
    ASSERT_NE(found, 0u) << name;
    // The whole range is compared, so a terminator or padding byte after the five letters would
    // fail.
    const auto bytes = rtl::LoadResource(module_, found);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  }
  // The type given as a name or "#10" is the same ordinal type.
  EXPECT_NE(rtl::FindResource(module_, ResId::FromAscii("blob"), ResId::FromAscii("#10")), 0u);
  // Wrong type, wrong name, an ordinal for a named entry, no module.
  EXPECT_EQ(rtl::FindResource(module_, ResId::FromAscii("BLOB"), ResId::Ordinal(rtl::RT_ICON)), 0u);
  EXPECT_EQ(rtl::FindResource(module_, ResId::FromAscii("BLOBS"), rcdata), 0u);
  EXPECT_EQ(rtl::FindResource(module_, ResId::Ordinal(1), rcdata), 0u);
  // Name and type are swapped here, so a lookup that mixed up its two keys would find the blob.
  EXPECT_EQ(rtl::FindResource(module_, ResId::FromAscii("RCDATA"), ResId::FromAscii("BLOB")), 0u);
  EXPECT_EQ(rtl::FindResource(0, ResId::FromAscii("BLOB"), rcdata), 0u);
  // String blocks are found by ordinal, also written "#1".
  EXPECT_NE(rtl::FindResource(module_, ResId::FromAscii("#1"), ResId::Ordinal(rtl::RT_STRING)), 0u);
  // The trailing letter keeps this from being ordinal 1. A parser that stopped at the first
  // non-digit would wrongly find the string block.
  EXPECT_EQ(rtl::FindResource(module_, ResId::FromAscii("#1x"), ResId::Ordinal(rtl::RT_STRING)),
            0u);
  EXPECT_TRUE(rtl::LoadResource(module_, 0).empty());
  EXPECT_TRUE(rtl::LoadResource(module_, 9999).empty());
}

TEST_F(ResourcesTest, StringsComeFromTheirBlocks) {
  struct Row {
    std::uint32_t id;
    std::string text;
  };
  // Strings are stored in blocks of 16: block id / 16 + 1, slot id % 16. So 15 is the last slot of
  // block 1, 16 is slot 0 of block 2, and 40 falls in block 3. The largest id gives block
  // 0x10000000, which does not fit a 16-bit ordinal.
  const Row rows[] = {
      {1, "First"},
      {2, "Second"},
      {15, "Last of the first block"},
      {16, "First of the second block"},
      {0, ""},     // in a block, never defined
      {3, ""},     // between defined strings
      {17, ""},    // after the last of a block
      {1001, ""},  // defined empty
      {40, ""},    // a block that does not exist
      {0xFFFFFFFFu, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(rtl::LoadResString(module_, r.id), r.text) << r.id;
  EXPECT_EQ(rtl::LoadResString(0, 1), "");
}

TEST_F(ResourcesTest, StringsAreConvertedToTheCodePage) {
  {
    CodePageGuard guard(1252);
    // String 1000 holds one character that only 1252 can express and one that only 932 can. Each
    // page must put "?" for the other's character, not a similar letter such as a plain "e".
    EXPECT_EQ(rtl::LoadResString(module_, 1000), "Caf\xE9 ?");
  }
  {
    CodePageGuard guard(932);
    EXPECT_EQ(rtl::LoadResString(module_, 1000), "Caf? \x95\x5C");
  }
}

TEST_F(ResourcesTest, IconsByGroupName) {
  const rtl::HICON icon = rtl::LoadIcon(module_, ResId::FromAscii("MainIcon"));
  ASSERT_NE(icon, 0u);
  // Asking again in another case must give the same handle, so callers may compare icons by
  // handle.
  EXPECT_EQ(rtl::LoadIcon(module_, ResId::FromAscii("MAINICON")), icon);
  const auto info = rtl::GetIconResource(icon);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->module, module_);
  EXPECT_TRUE(info->name.Matches(ResId::FromAscii("MAINICON")));
  // The header takes 6 bytes and the entry 14. The image count is a little-endian word at offset
  // 4, so its low byte is checked below.
  ASSERT_EQ(info->group.size(), 20u);  // header and one directory entry
  EXPECT_EQ(info->group[4], 1);        // one image

  EXPECT_EQ(rtl::LoadIcon(module_, ResId::FromAscii("NOICON")), 0u);
  EXPECT_EQ(rtl::LoadIcon(module_, ResId::FromAscii("BLOB")), 0u);  // not an icon group
  EXPECT_EQ(rtl::LoadIcon(module_, ResId::Ordinal(1)), 0u);         // the image, not a group
  EXPECT_EQ(rtl::LoadIcon(0, ResId::FromAscii("MAINICON")), 0u);
  EXPECT_FALSE(rtl::GetIconResource(0));

  rtl::UnregisterModule(module_);
  EXPECT_FALSE(rtl::GetIconResource(icon));
  // TearDown unregisters module_, so the test must leave a live handle in it.
  module_ = rtl::RegisterModule("RtlTest", std::span(rtlTestRes, rtlTestRes_size));
}

TEST(ResourcesRegisterTest, BytesThatAreNoResFileAreRefused) {
  const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_THROW(rtl::RegisterModule("Junk", junk), res::FormatError);
}

}  // namespace
