// The project resource editor over a real .res, through the tools interface.
#include <gtest/gtest.h>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "rtl/CodePage.h"

namespace ide {
namespace {

using idetest::Sandbox;

TOTAResourceId Int(std::uint16_t id) {
  return TOTAResourceId::FromInt(id);
}
TOTAResourceId Name(const char* name) {
  return TOTAResourceId::FromName(name);
}

// Each test gets its own disk, IDE and open project, and reaches the resource editor as a plug-in
// would: from the global services to the module, and from there to its file editor.
class ResourceEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ide.OpenFile("C:\\Work\\App\\App.dproj");
    project =
        rtl::Query<IOTAProject>(rtl::Query<IOTAModuleServices>(BorlandIDEServices())->GetModule(0));
    // A failed ASSERT here also keeps the test body from running, so the tests may use both
    // pointers unchecked.
    ASSERT_TRUE(project);
    // The .res is the last of the project's module files, so its index is the count less one.
    const int last = project->GetModuleFileCount() - 1;
    resource = rtl::Query<IOTAProjectResource>(project->GetModuleFileEditor(last));
    ASSERT_TRUE(resource);
  }
  // Members are destroyed from the bottom up: the interface references go first, then the Ide, and
  // the drive it works on last. Keep this order.
  Sandbox sandbox;
  Ide ide;
  IPtr<IOTAProject> project;
  IPtr<IOTAProjectResource> resource;
};

TEST_F(ResourceEditorTest, EntriesOfTheCompiledFile) {
  EXPECT_EQ(resource->GetFileName(), "C:\\Work\\App\\App.res");
  ASSERT_EQ(resource->GetEntryCount(), 3);
  IPtr<IOTAResourceEntry> manifest = resource->GetEntry(0);
  EXPECT_EQ(manifest->GetResourceType(), Int(24));
  EXPECT_EQ(manifest->GetResourceName(), Int(1));
  // 0x409 is the language identifier of US English.
  EXPECT_EQ(manifest->GetLanguage(), 0x409);
  EXPECT_EQ(manifest->GetData(), sandbox.Read("Work\\App\\App.manifest"));
  EXPECT_EQ(manifest->GetDataSize(), manifest->GetData().size());
  // the compiler writes string tables last
  EXPECT_EQ(resource->GetEntry(1)->GetResourceType(), Int(10));
  EXPECT_EQ(resource->GetEntry(1)->GetResourceName(), Name("MAINDATA"));
  EXPECT_EQ(resource->GetEntry(2)->GetResourceType(), Int(6));
  EXPECT_EQ(resource->GetEntry(2)->GetResourceName(), Int(1));
  // With three entries the valid indexes are 0 to 2; the first one past the end raises instead of
  // giving an empty pointer.
  EXPECT_THROW(resource->GetEntry(3), Error);
}

TEST_F(ResourceEditorTest, FindEntryMatchesIntsWithIntsAndNamesWithoutCase) {
  // An ordinal and a name with the same digits are different identifiers: the manifest is found
  // under Int(1) but not under Name("1"). Type and name both have to match.
  struct Row {
    TOTAResourceId type, name;
    bool found;
  };
  const Row rows[] = {
      {Int(24), Int(1), true},           {Int(10), Name("MAINDATA"), true},
      {Int(10), Name("maindata"), true}, {Int(24), Name("1"), false},
      {Int(24), Int(2), false},          {Name("24"), Int(1), false},
      {Int(10), Int(1), false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(n++));
    EXPECT_EQ(static_cast<bool>(resource->FindEntry(row.type, row.name)), row.found);
  }
}

TEST_F(ResourceEditorTest, ChangeRenamesAndSaveWritesOnlyThat) {
  const std::string before = sandbox.Read("Work\\App\\App.res");
  IPtr<IOTAResourceEntry> entry = resource->FindEntry(Int(24), Int(1));
  ASSERT_TRUE(entry);
  const std::string data = entry->GetData();
  EXPECT_TRUE(entry->Change(entry->GetResourceType(), Name("2")));
  EXPECT_FALSE(resource->FindEntry(Int(24), Int(1)));
  IPtr<IOTAResourceEntry> renamed = resource->FindEntry(Int(24), Name("2"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->GetData(), data);
  EXPECT_EQ(sandbox.Read("Work\\App\\App.res"), before);  // not on disk until saved

  // Onto a type, name and language that are taken: refused, nothing changes.
  IPtr<IOTAResourceEntry> blob = resource->FindEntry(Int(10), Name("MAINDATA"));
  EXPECT_FALSE(blob->Change(Int(24), Name("2")));
  EXPECT_EQ(blob->GetResourceName(), Name("MAINDATA"));

  ASSERT_TRUE(project->Save(false, true));
  const std::string after = sandbox.Read("Work\\App\\App.res");
  // An ordinal (FFFF 0001) and the name "2" (0032 0000) take the same four bytes, so the file
  // differs from the original in those bytes alone.
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) differ.push_back(i);
  // FF FF 01 00 against 32 00 00 00 differs in three of the four bytes, hence a limit and not an
  // exact count.
  EXPECT_LE(differ.size(), 4u);
  ASSERT_FALSE(differ.empty());
  // The file opens with an empty 32-byte entry. In the header after it, the data size, the header
  // size and the ordinal type take four bytes each, so the name starts at 32 + 12 = 44 and ends
  // before 48.
  EXPECT_GE(differ.front(), 32u + 12u);
  EXPECT_LT(differ.back(), 32u + 16u);

  // The written file is what the editor shows from now on.
  EXPECT_TRUE(resource->FindEntry(Int(24), Name("2")));
  // blob was fetched before the save and still has to give its data now that the file has been
  // replaced.
  EXPECT_EQ(resource->GetEntry(1)->GetData(), blob->GetData());
}

TEST_F(ResourceEditorTest, NamesAreCodePageText) {
  // The interface carries the name in code page 1252, with C4 for its first letter, while the file
  // stores UTF-16, so the name is converted on the way out and back.
  IPtr<IOTAResourceEntry> entry = resource->FindEntry(Int(24), Int(1));
  ASSERT_TRUE(entry->Change(Int(24), Name("\xC4rger")));  // "Ärger" in code page 1252
  ASSERT_TRUE(project->Save(false, false));
  // Opened afresh from the disk, so this sees what was saved and not the editor's own state.
  const res::ResFile file = res::ResFile::Open(sandbox.At("Work\\App\\App.res"));
  EXPECT_EQ(file.entry(0).name, res::ResId::FromName(u"\u00C4rger"));
  EXPECT_EQ(resource->GetEntry(0)->GetResourceName(), Name("\xC4rger"));
}

}  // namespace
}  // namespace ide
