#include "uManifestForm.h"

#include <exception>
#include <optional>
#include <utility>

#include "RanvikD2007.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "uManifestCheck.h"
#include "uProjectResource.h"
#include "win/Windows.h"

TfrmManifestForm* frmManifestForm = nullptr;

namespace {

// A script of this name would compile a manifest back into the project; Save removes one left
// in the project folder.
constexpr const char* kManifestScript = "ApplicationManifest.rc";

}  // namespace

AnsiString LoadMessage(std::uint32_t message) {
  return rtl::LoadResString(HInstance, message);
}

void ShowMessageBox(const AnsiString& text, vcl::TMsgDlgType kind) {
  vcl::MessageDlg(text, kind, {vcl::mbOK}, 0);
}

TfrmManifestForm::TfrmManifestForm(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::FormBindings bindings;
  bindings.fields = {
      vcl::FieldOf("txtManifest", txtManifest), vcl::FieldOf("btnCancel", btnCancel),
      vcl::FieldOf("btnSave", btnSave),         vcl::FieldOf("lbWarningMessage", lbWarningMessage),
      vcl::FieldOf("lbLink", lbLink),
  };
  bindings.handlers = {
      {"btnSaveClick", vcl::TNotifyEvent([this](vcl::TObject* s) { btnSaveClick(s); })},
      {"btnCancelClick", vcl::TNotifyEvent([this](vcl::TObject* s) { btnCancelClick(s); })},
      {"lbLinkClick", vcl::TNotifyEvent([this](vcl::TObject* s) { lbLinkClick(s); })},
      {"FormClose", vcl::TCloseEvent([this](vcl::TObject* s, vcl::TCloseAction& action) {
         FormClose(s, action);
       })},
  };
  InitFromResource(HInstance, ClassName(), bindings);
}

TfrmManifestForm::~TfrmManifestForm() {
  // Whoever frees the dialog, the global must never point at a freed one.
  if (frmManifestForm == this) frmManifestForm = nullptr;
}

void TfrmManifestForm::btnCancelClick(vcl::TObject*) {
  Close();
}

void TfrmManifestForm::FormClose(vcl::TObject*, vcl::TCloseAction& action) {
  action = vcl::caFree;
  frmManifestForm = nullptr;
}

void TfrmManifestForm::lbLinkClick(vcl::TObject*) {
  win::ShellExecute(0, "Open", kMakerWebAddress, "", "", win::SW_SHOWNORMAL);
}

void TfrmManifestForm::btnSaveClick(vcl::TObject*) {
  if (txtManifest->Text().empty()) {
    ShowMessageBox(LoadMessage(MSGMANIFESTEMPTY), vcl::mtInformation);
    return;
  }
  // A manifest Windows would refuse stops the program from starting: asked before anything
  // is saved or written.
  if (!ConfirmManifest(*this)) return;
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) {
    ShowMessageBox(LoadMessage(MSGNOACTIVEPROJECT), vcl::mtInformation);
    return;
  }
  if (!project->Save(false, true)) return;
  // Read after the save: a first save may have moved the project.
  const AnsiString projectFolder = rtl::ExtractFilePath(project->GetFileName());
  if (!SaveAndCompileManifest(projectFolder)) return;
  const std::optional<AnsiString> stillEmbedded = DeleteProjectManifest();
  project->Save(false, true);
  // The warning promised that the new manifest replaces the embedded one; when that could not
  // be done the user has to know, or the old manifest silently stays in force.
  if (stillEmbedded)
    ShowMessageBox(rtl::Format(LoadMessage(MSGMANIFESTNOTRENAMED), {*stillEmbedded}), vcl::mtError);
  Close();
}

bool TfrmManifestForm::SaveAndCompileManifest(const AnsiString& projectFolder) {
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) return false;
  const AnsiString manifestFile =
      project->GetProjectOptions()->GetTargetName() + AnsiString(kManifestSuffix);
  const AnsiString scriptFile = projectFolder + kManifestScript;

  // The file operations fail quietly, apart from a deletion, which is reported once the guarded
  // part is over so that a failure of the box itself is not taken for a failed file operation.
  // An older manifest is not deleted ahead of the write: the new text replaces it in one step,
  // so whatever stops the write leaves the old one as it was. That it could be deleted is still
  // asked first, so a file the user may not replace gives the same box as before, untouched.
  AnsiString undeletable;
  bool written = false;
  try {
    if (win::FileExists(manifestFile) && !win::CheckDeleteFile(manifestFile))
      undeletable = manifestFile;
    else if (win::FileExists(scriptFile) && !win::DeleteFile(scriptFile))
      undeletable = scriptFile;
    else
      written = win::WriteFileAtomic(manifestFile, std::string_view(txtManifest->Text()));
  } catch (const std::exception&) {
    return false;
  }
  if (!undeletable.empty()) {
    ShowMessageBox(rtl::Format(LoadMessage(MSGCANTDELETEOLDFILE), {undeletable}), vcl::mtError);
    return false;
  }
  return written;
}
