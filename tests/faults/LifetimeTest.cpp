// Everything the road creates is gone once the package is unloaded: the IDE's interface
// objects, every reference-counted object, every component.
#include <gtest/gtest.h>

#include "Road.h"
#include "ide/TestControls.h"
#include "rtl/System.h"
#include "vcl/Classes.h"

namespace faults {
namespace {

struct Counts {
  std::int64_t ide, interfaced, components;
  friend bool operator==(const Counts&, const Counts&) = default;
};
void PrintTo(const Counts& c, std::ostream* os) {
  *os << "{ide " << c.ide << ", interfaced " << c.interfaced << ", components " << c.components
      << "}";
}

Counts Now(const ide::Ide& ide) {
  return {ide::LiveObjects(ide), rtl::detail::LiveInterfacedObjects(), vcl::LiveComponents()};
}

TEST(Lifetime, TheRoadLeavesNothingAliveOnceThePackageIsUnloaded) {
  Road road;
  road.Run(Keys("%c"));
  road.Run(Keys("^{END}<!-- edited -->%s"));
  ASSERT_TRUE(road.RunLogHas("  written C:\\Work\\Demo\\Demo.exe.manifest"));
  // A dialog left open when the package goes is freed by it too.
  EXPECT_THROW(road.Run(Keys("x")), vcl::EInputExhausted);
  EXPECT_GT(Now(road.Ide()).components, 0);
  road.Ide().UnloadPackages();
  EXPECT_EQ(Now(road.Ide()), (Counts{0, 0, 0}));
  road.Ide().CloseAll();
  EXPECT_EQ(Now(road.Ide()), (Counts{0, 0, 0}));
}

}  // namespace
}  // namespace faults
