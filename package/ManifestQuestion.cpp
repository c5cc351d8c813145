#include "ManifestQuestion.h"

#include <exception>
#include <string>
#include <string_view>

#include "ManifestEncoding.h"
#include "MessageIds.h"
#include "PackageModule.h"
#include "ToolsAPI.h"
#include "rtl/CodePage.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "uProjectResource.h"
#include "vcl/Dialogs.h"

namespace {

constexpr const char* kWarningPrefix = "Manifest Warning";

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

// The place of a fault in the editor's code-page text, from its line and column: the written
// bytes differ from the editor's once a character takes more than one byte in the encoding.
std::size_t EditorOffset(std::string_view text, const manifestcheck::Finding& at) {
  std::size_t i = 0;
  for (int line = 1; line < at.line && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++line;
  }
  for (int column = 1; column < at.column && i < text.size(); ++column)
    i += rtl::CharLength(text, i);
  return i;
}

}  // namespace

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

bool ConfirmManifest(vcl::TCustomForm& dialog, vcl::TMemo& editor, const TManifestBytes& encoded) {
  // What is checked is what Save writes: the editor's text in the encoding it declares. A text
  // that cannot be put in that encoding is not written at all, and Save's own box says why.
  const AnsiString& edited = editor.Text();
  if (encoded.outcome != TManifestBytes::Encoded) return true;
  const manifestcheck::Report report = manifestcheck::CheckManifest(encoded.bytes);
  SendMessages(report);
  const manifestcheck::Finding* first = report.FirstRefusal();
  if (!first) return true;
  const AnsiString text = rtl::Format(rtl::LoadResString(HInstance, IDS_MSGMANIFESTREFUSED),
                                      {FaultList(report.findings)});
  // No is the safe answer, so it is the one Enter gives.
  if (vcl::MessageDlg(text, vcl::mtWarning, {vcl::mbYes, vcl::mbNo}, 0, vcl::mbNo) == vcl::mrYes)
    return true;
  editor.SetSelStart(encoded.bytes == edited ? first->offset : EditorOffset(edited, *first));
  dialog.SetActiveControl(&editor);
  return false;
}
