// The tools interface as a package sees it: entry points, module scanning, live counts, call
// faults, interface identity and the layout of a wizard's table of operations.
#include <gtest/gtest.h>

#include <cstring>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "ide/TestControls.h"
#include "support/Throws.h"

namespace ide {
namespace {

using idetest::Sandbox;

// Reads the RTL's running count of live interfaced objects. The tests take it before they create
// or query anything and compare it after their handles have gone out of scope. Only the difference
// counts, so objects that were alive beforehand do no harm; a higher number afterwards means a
// reference was not released.
std::int64_t RtlLive() {
  return rtl::detail::LiveInterfacedObjects();
}

// The add-in's current-project lookup: a project group wins, otherwise the first project.
IPtr<IOTAProject> CurrentProject() {
  // BorlandIDEServices raises when no Ide exists, so this helper needs one alive. The services
  // handle is used without a null check.
  IPtr<IOTAModuleServices> services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
  IPtr<IOTAProject> result;
  for (int i = 0; i < services->GetModuleCount(); ++i) {
    IPtr<IOTAModule> module = services->GetModule(i);
    // A group ends the scan at once, even when its active project is null, and a loose project
    // found earlier is dropped. With Applet at index 0 and the group at index 1, the answer is the
    // group's project, not Applet.
    if (IPtr<IOTAProjectGroup> group = rtl::Query<IOTAProjectGroup>(module))
      return group->GetActiveProject();
    // Only the first loose project is kept, but the loop goes on because a group may still follow.
    if (!result) result = rtl::Query<IOTAProject>(module);
  }
  // Null when the scan met neither a group nor a project.
  return result;
}

// The first two checks must run before the Ide is constructed, since both entry points look for a
// running one. A second Ide must fail to construct and must leave Current() pointing at the first.
TEST(ToolsApi, NoIdeRunning) {
  EXPECT_EQ(testsupport::ThrownMessage<Error>([&] { BorlandIDEServices(); }), "no IDE is running");
  EXPECT_THROW(GetActiveProject(), Error);
  Ide ide;
  EXPECT_THROW(Ide second, Error);
  EXPECT_EQ(Ide::Current(), &ide);
}

// Messages a package adds land in the messages log: a tool's with its prefix and place, the
// parts it leaves empty left out; the same services object answers for the module services.
TEST(ToolsApi, MessageServicesWriteTheMessagesLog) {
  Ide ide;
  // The baseline is read once the Ide exists, and the services handle lives in the inner block, so
  // it is released before the count is compared.
  const std::int64_t live = ide::LiveObjects(ide);
  {
    IPtr<IOTAMessageServices> messages = rtl::Query<IOTAMessageServices>(BorlandIDEServices());
    ASSERT_TRUE(messages);
    EXPECT_TRUE(rtl::Supports<IOTAModuleServices>(messages));
    messages->AddTitleMessage("Checked");
    messages->AddToolMessage("C:\\Out\\App.exe.manifest", "unknown Id", "Manifest Warning", 12, 5);
    // Line and column 0 mean no place, so no "(0,0)" follows the file name.
    messages->AddToolMessage("C:\\Out\\App.exe.manifest", "whole file", "Tool", 0, 0);
    // Without a file the position 3,4 is dropped too, and the empty tool name leaves out the
    // bracketed prefix. Only the text "no file" remains.
    messages->AddToolMessage("", "no file", "", 3, 4);
  }
  EXPECT_EQ(ide::LiveObjects(ide), live);
  const std::vector<std::string>& log = ide.LogLines();
  // Guards the end() - 4 below, which would be undefined on a shorter log. Comparing just the last
  // four lines leaves room for lines logged before them.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{
                "Checked", "[Manifest Warning] C:\\Out\\App.exe.manifest(12,5): unknown Id",
                "[Tool] C:\\Out\\App.exe.manifest: whole file", "no file"}));
}

TEST(ToolsApi, ModuleScanAndLiveCounts) {
  Sandbox sandbox;
  Ide ide;
  // Both baselines are taken before any file is opened. They must hold again at the end while the
  // modules are still open, so open modules by themselves may not raise either count.
  const std::int64_t live = ide::LiveObjects(ide);
  const std::int64_t rtlLive = RtlLive();
  ide.OpenFile("C:\\Work\\Applet\\Applet.dproj");
  {
    // loose project only: the first project
    EXPECT_EQ(CurrentProject()->GetFileName(), "C:\\Work\\Applet\\Applet.dproj");
  }
  ide.OpenFile("C:\\Work\\Group\\All.groupproj");
  ProjectGroup* group = ide.GroupAt(1);
  // Makes the group's second project active, which is Tool.dproj below. The IDE's own active
  // project stays Applet, so the two lookups must differ.
  ide::SetGroupActiveProject(ide, group, group->Projects()[1].get());
  {
    // The handle stays alive through the block so that the count can be seen above its baseline;
    // leaving the block releases it.
    IPtr<IOTAProject> current = CurrentProject();
    EXPECT_EQ(current->GetFileName(), "C:\\Work\\Lib\\Tool.dproj");
    EXPECT_EQ(current->GetProjectOptions()->GetTargetName(), "C:\\Work\\Lib\\Tool.dll");
    EXPECT_GT(ide::LiveObjects(ide), live);
    // the IDE's own active project is a different question
    EXPECT_EQ(GetActiveProject()->GetFileName(), "C:\\Work\\Applet\\Applet.dproj");
  }
  ide::SetGroupActiveProject(ide, group, nullptr);
  EXPECT_FALSE(CurrentProject());  // a group without active project answers nothing
  EXPECT_EQ(ide::LiveObjects(ide), live);
  EXPECT_EQ(RtlLive(), rtlLive);

  // These handles are taken after the counts have been compared, as they would raise them.
  IPtr<IOTAModuleServices> services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
  // Five modules make 0 to 4 the valid indexes, so 5 and -1 are the nearest ones outside the
  // range.
  EXPECT_EQ(services->GetModuleCount(), 5);
  EXPECT_THROW(services->GetModule(5), Error);
  EXPECT_THROW(services->GetModule(-1), Error);
  IPtr<IOTAProjectGroup> g = rtl::Query<IOTAProjectGroup>(services->GetModule(1));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->GetProjectCount(), 3);
  EXPECT_EQ(g->GetProject(2)->GetFileName(), "C:\\Work\\Pkg\\Tools.dproj");
  // A group must not answer as a project, nor a project as a group. CurrentProject tells them
  // apart by this alone.
  EXPECT_FALSE(rtl::Query<IOTAProject>(services->GetModule(1)));
  EXPECT_FALSE(rtl::Query<IOTAProjectGroup>(services->GetModule(0)));
}

TEST(ToolsApi, SameObjectForEveryInterfaceOfAChain) {
  Sandbox sandbox;
  Ide ide;
  ide.OpenFile("C:\\Work\\App\\App.dproj");
  IPtr<IOTAProject> project = GetActiveProject();
  // The handle returned by Query dies at the end of the statement. Only the address is kept, for
  // comparison, and it is not dereferenced.
  void* asModule = rtl::Query<IOTAModule>(project).get();
  void* asInterface = rtl::Query<IInterface>(project).get();
  EXPECT_EQ(asModule, static_cast<void*>(project.get()));
  EXPECT_EQ(asInterface, static_cast<void*>(project.get()));

  IPtr<IBorlandIDEServices> ideServices = BorlandIDEServices();
  IPtr<IOTAModuleServices> moduleServices = rtl::Query<IOTAModuleServices>(ideServices);
  ASSERT_TRUE(moduleServices);
  // The way back from the module services must lead to the same pointer the query started from.
  EXPECT_EQ(rtl::Query<IBorlandIDEServices>(moduleServices), ideServices);

  IPtr<IOTAProjectResource> resource =
      rtl::Query<IOTAProjectResource>(project->GetModuleFileEditor(4));
  ASSERT_TRUE(resource);
  EXPECT_EQ(static_cast<void*>(rtl::Query<IOTAEditor>(resource).get()),
            static_cast<void*>(resource.get()));
}

TEST(ToolsApi, ClosedModulesGiveErrorsNotDanglingObjects) {
  Sandbox sandbox;
  Ide ide;
  ide.OpenFile("C:\\Work\\App\\App.dproj");
  IPtr<IOTAProject> project = GetActiveProject();
  IPtr<IOTAProjectOptions> options = project->GetProjectOptions();
  // Closing comes while both handles are still held. They keep their references, but each call
  // through them must raise now that the module behind them is gone.
  ide.CloseAll();
  EXPECT_THROW(project->GetFileName(), Error);
  EXPECT_THROW(options->GetTargetName(), Error);
  // With an Ide running and nothing open the answer is null, whereas without an Ide the same call
  // raises.
  EXPECT_FALSE(GetActiveProject());
}

TEST(ToolsApi, AnyCallCanBeMadeToRaise) {
  Sandbox sandbox;
  Ide ide;
  ide.OpenFile("C:\\Work\\Group\\All.groupproj");
  // The handles are fetched before any fault is set, so a fault can only strike inside a row's own
  // call.
  IPtr<IOTAModuleServices> services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
  IPtr<IOTAProject> project = rtl::Query<IOTAProject>(services->GetModule(1));
  IPtr<IOTAProjectGroup> group = rtl::Query<IOTAProjectGroup>(services->GetModule(0));
  IPtr<IOTAProjectResource> resource =
      rtl::Query<IOTAProjectResource>(project->GetModuleFileEditor(4));
  ASSERT_TRUE(resource);
  struct Row {
    const char* call;
    std::function<void()> run;
  };
  // Each name is the key under which the fault is set. "GetActiveProject(group)" keeps the group's
  // method apart from the global function. A row may pass through other calls first: GetTargetName
  // goes through GetProjectOptions, which must not use up the fault.
  const Row rows[] = {
      {"BorlandIDEServices", [] { BorlandIDEServices(); }},
      {"GetActiveProject", [] { GetActiveProject(); }},
      {"GetModule", [&] { services->GetModule(0); }},
      {"GetModuleFileEditor", [&] { project->GetModuleFileEditor(0); }},
      {"GetProjectOptions", [&] { project->GetProjectOptions(); }},
      {"GetTargetName", [&] { project->GetProjectOptions()->GetTargetName(); }},
      {"GetFileName", [&] { project->GetFileName(); }},
      {"Save", [&] { project->Save(false, true); }},
      {"FindEntry",
       [&] { resource->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(1)); }},
      {"Change",
       [&] {
         resource->GetEntry(0)->Change(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(7));
       }},
      {"AddFile", [&] { project->AddFile("C:\\Work\\App\\x.pas", true); }},
      {"GetActiveProject(group)", [&] { group->GetActiveProject(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    // The 1 limits the fault to a single call: the first run must raise exactly this message and
    // the second must succeed.
    ide::FailCall(ide, {row.call, 1, std::string("fault in ") + row.call});
    EXPECT_EQ(testsupport::ThrownMessage<Error>([&] { row.run(); }),
              std::string("fault in ") + row.call);
    EXPECT_NO_THROW(row.run());  // the fault was for one call
  }
  // With -1 the fault does not wear off: both calls below raise, and only ClearCallFaults lets
  // Save succeed again.
  ide::FailCall(ide, {"Save", -1, "Access violation"});
  EXPECT_THROW(project->Save(false, true), Error);
  EXPECT_THROW(project->Save(false, true), Error);
  ide::ClearCallFaults(ide);
  EXPECT_TRUE(project->Save(false, true));
}

// A wizard as a package writes one.
class TLocalWizard : public TNotifierObject<IOTAProjectWizard> {
 public:
  AnsiString GetIDString() override { return "Local.Wizard"; }
  AnsiString GetName() override { return "Local Wizard"; }
  TWizardState GetState() override { return {}; }
  void Execute() override {}
  AnsiString GetAuthor() override { return ""; }
  AnsiString GetComment() override { return ""; }
  AnsiString GetPage() override { return ""; }
  HICON GetGlyph() override { return 0; }
};

TEST(WizardChain, EveryInterfaceOfTheChainIsTheSamePointer) {
  const std::int64_t live = RtlLive();
  {
    // The IPtr holds the only lasting reference to the new wizard, so the end of the block must
    // destroy it and bring the count back.
    IPtr<IOTAProjectWizard> wizard(new TLocalWizard);
    void* self = wizard.get();
    EXPECT_EQ(static_cast<void*>(rtl::Query<IOTAProjectWizard>(wizard).get()), self);
    EXPECT_EQ(static_cast<void*>(rtl::Query<IOTARepositoryWizard>(wizard).get()), self);
    EXPECT_EQ(static_cast<void*>(rtl::Query<IOTAWizard>(wizard).get()), self);
    EXPECT_EQ(static_cast<void*>(rtl::Query<IOTANotifier>(wizard).get()), self);
    EXPECT_EQ(static_cast<void*>(rtl::Query<IInterface>(wizard).get()), self);
    // An interface outside the wizard's chain gives null rather than an error.
    EXPECT_FALSE(rtl::Query<IOTAProject>(wizard));
  }
  EXPECT_EQ(RtlLive(), live);
}

// In the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte offset of its
// slot in the table, and an adjustment of 0 for a primary base.
template <class M>
std::ptrdiff_t SlotOf(M member) {
  // Mirrors the two words of a member function pointer. The bytes are copied with memcpy because
  // no cast from such a pointer to an integer is allowed.
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(member) == sizeof(rep));
  std::memcpy(&rep, &member, sizeof rep);
  EXPECT_EQ(rep.adj, 0);
  EXPECT_EQ(rep.ptr % sizeof(void*), 1u) << "not a virtual function";
  // With 8-byte pointers, slot 3 lies at byte offset 24 and is held as 25, and (25 - 1) / 8 gives
  // 3 again.
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

TEST(WizardChain, OneTableInSlotOrder) {
  using W = IOTAProjectWizard;
  // Listed in the order the table must have, base interface first: three operations of IInterface,
  // then four each for the notifier, the wizard and the repository wizard. The position in this
  // array is the expected slot, so reordering the rows changes what is tested.
  const std::ptrdiff_t slots[] = {
      SlotOf(&W::QueryInterface), SlotOf(&W::_AddRef),     SlotOf(&W::_Release),
      SlotOf(&W::AfterSave),      SlotOf(&W::BeforeSave),  SlotOf(&W::Destroyed),
      SlotOf(&W::Modified),       SlotOf(&W::GetIDString), SlotOf(&W::GetName),
      SlotOf(&W::GetState),       SlotOf(&W::Execute),     SlotOf(&W::GetAuthor),
      SlotOf(&W::GetComment),     SlotOf(&W::GetPage),     SlotOf(&W::GetGlyph),
  };
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(std::size(slots)); ++i)
    EXPECT_EQ(slots[i], i) << "operation " << i;
}

}  // namespace
}  // namespace ide
