// The demo's committed Demo.res is what the resource compiler makes of Demo.rc, and holds what
// the demo promises: the icon, the version block and the manifest under type 24, name 1.
#include <gtest/gtest.h>

#include "Harness.h"
#include "res/ResFile.h"

namespace apptest {
namespace {

TEST(DemoResource, CommittedResEqualsTheCompiledScript) {
  const fs::path compiled = testsupport::BinaryDir() / "tests" / "app" / "Demo.res";
  ASSERT_TRUE(fs::exists(compiled));
  EXPECT_EQ(ReadBytes(DemoSource() / "Demo.res"), ReadBytes(compiled))
      << "examples/Demo/Demo.res is stale: compile Demo.rc again with llvm-rc";

  const res::ResFile file = res::ResFile::Open(DemoSource() / "Demo.res");
  auto has = [&](const res::ResId& type, const res::ResId& name) {
    for (std::size_t i = 0; i < file.size(); ++i)
      if (file.entry(i).type == type && file.entry(i).name.Matches(name)) return true;
    return false;
  };
  EXPECT_TRUE(has(res::ResId::Ordinal(14), res::ResId::FromAscii("MAINICON")));
  EXPECT_TRUE(has(res::ResId::Ordinal(16), res::ResId::Ordinal(1)));
  EXPECT_TRUE(has(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
}

}  // namespace
}  // namespace apptest
