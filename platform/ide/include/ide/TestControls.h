// Controls for tests of the IDE and of what runs in it: saves declined or moved as Save As moves
// them, calls of the tools interface made to raise, and the counts tests check. Not part of the
// IDE the add-in sees. Uses rtl/.
#pragma once

#include <cstdint>

#include "ide/CallFault.h"
#include "rtl/System.h"

namespace ide {

class Ide;
class Project;
class ProjectGroup;
using rtl::AnsiString;

// Saves of that project return false without writing anything.
void DeclineSaves(Ide& ide, Project* project, bool decline);
// A group's own active project (nullptr for none), apart from the IDE's.
void SetGroupActiveProject(Ide& ide, ProjectGroup* group, Project* project);
// The project's next successful save writes every file into newProjectFile's folder under its
// base name (units that live in the project folder are copied along, same names; the main
// source's "program Old;" follows the new name), as Save As does, and the project answers for
// the new place from then on. A failed save keeps the project where it was, the move still
// pending.
void MoveOnNextSave(Ide& ide, Project* project, const AnsiString& newProjectFile);

// The call named raises as `fault` says (faults apply in the order set), until cleared.
void FailCall(Ide& ide, CallFault fault);
void ClearCallFaults(Ide& ide);

// Interface objects the IDE handed out that are still alive (process-wide, so objects kept past
// the IDE's end still count).
std::int64_t LiveObjects(const Ide& ide);
// How often Save was called on the project through the tools interface (declined and failed
// saves included).
int SaveCount(const Ide& ide, const Project* project);

}  // namespace ide
