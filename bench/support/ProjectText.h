// Text of the projects the benchmarks open: the unit references of a .dproj, as the IDE writes
// them. Standard library only.
#pragma once

#include <string>

namespace bench {

// `count` DCCReference items, uUnit0.pas up, each with its form (frmUnit0 up), the units in
// `folder` (written before the name: "" or "Units\\").
std::string UnitReferences(int count, const std::string& folder = "");

}  // namespace bench
