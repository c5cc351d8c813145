#include "uManifestCheck.h"

#include <exception>
#include <string>

#include "RanvikD2007.h"
#include "ToolsAPI.h"
#include "rtl/SysUtils.h"
#include "uManifestForm.h"
#include "uProjectResource.h"

namespace {

constexpr const char* kWarningPrefix = "Manifest Warning";

// The file the messages name: the manifest Save is about to write.
AnsiString ManifestFileName() {
  try {
    if (const IPtr<IOTAProject> project = GetCurrentProject())
      return project->GetProjectOptions()->GetTargetName() + AnsiString(kManifestSuffix);
  } catch (const std::exception&) {
    // The messages go out all the same, only without the file's name; Save itself meets the
    // same failure again and lets the IDE report it.
  }
  return {};
}

// What Windows skips rather than refuses, and a text left unchecked, go to the IDE's messages.
void SendMessages(const manifestcheck::Report& report) {
  bool anyIgnored = false;
  for (const manifestcheck::Finding& f : report.findings)
    anyIgnored = anyIgnored || f.verdict == manifestcheck::Verdict::Ignored;
  if (!anyIgnored && report.notChecked.empty()) return;
  const IPtr<IOTAMessageServices> messages = rtl::Query<IOTAMessageServices>(BorlandIDEServices());
  if (!messages) return;
  if (!report.notChecked.empty()) {
    messages->AddTitleMessage(
        "The manifest was not checked before it was saved: " + report.notChecked + ".");
    return;
  }
  const AnsiString file = ManifestFileName();
  std::size_t sent = 0, ignored = 0;
  for (const manifestcheck::Finding& f : report.findings) {
    if (f.verdict != manifestcheck::Verdict::Ignored) continue;
    if (++ignored > kListedWarnings) continue;
    messages->AddToolMessage(file, f.what, kWarningPrefix, f.line, f.column);
    ++sent;
  }
  if (ignored > sent)
    messages->AddTitleMessage("And " + std::to_string(ignored - sent) +
                              " more settings of the manifest that Windows ignores.");
}

}  // namespace

AnsiString FaultList(const std::vector<manifestcheck::Finding>& findings) {
  AnsiString list;
  std::size_t listed = 0, refused = 0;
  for (const manifestcheck::Finding& f : findings) {
    if (f.verdict != manifestcheck::Verdict::Refused) continue;
    if (++refused > kListedFaults) continue;
    if (listed++ > 0) list += "\n";
    list +=
        "line " + std::to_string(f.line) + ", column " + std::to_string(f.column) + ": " + f.what;
  }
  if (refused > kListedFaults) list += "\nand " + std::to_string(refused - kListedFaults) + " more";
  return list;
}

bool ConfirmManifest(TfrmManifestForm& form) {
  // The bytes checked are the bytes Save writes (the editor's, as they stand), so a fault's
  // offset is also the caret's place in the editor.
  const manifestcheck::Report report = manifestcheck::CheckManifest(form.txtManifest->Text());
  SendMessages(report);
  const manifestcheck::Finding* first = report.FirstRefusal();
  if (!first) return true;
  const AnsiString text =
      rtl::Format(LoadMessage(MSGMANIFESTREFUSED), {FaultList(report.findings)});
  if (vcl::MessageDlg(text, vcl::mtWarning, {vcl::mbYes, vcl::mbNo}, 0) == vcl::mrYes) return true;
  form.txtManifest->SetSelStart(first->offset);
  form.SetActiveControl(form.txtManifest);
  return false;
}
