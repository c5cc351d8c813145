#include "uManifestForm.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "ManifestEncoding.h"
#include "ManifestInForce.h"
#include "ManifestMenu.h"
#include "ManifestQuestion.h"
#include "PackageModule.h"
#include "rtl/CodePage.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "uProjectResource.h"
#include "win/Windows.h"

TfrmManifestForm* frmManifestForm = nullptr;

namespace {

// A script of this name would compile a manifest back into the project; Save removes one left
// in the project folder.
constexpr const char* kManifestScript = "ApplicationManifest.rc";

// The reason a failure gives, without the file's name in front when it names the manifest: the
// box names it already.
AnsiString Reason(std::string why, const AnsiString& file) {
  const std::string prefix = file + ": ";
  if (why.starts_with(prefix)) why.erase(0, prefix.size());
  if (why.empty()) why = "unknown error";
  if (why.back() != '.') why += '.';
  return why;
}

AnsiString EncodingMessage(const TManifestBytes& encoded) {
  const AnsiString name = encoded.name.empty() ? AnsiString("UTF-8") : encoded.name;
  if (encoded.outcome == TManifestBytes::UnknownEncoding)
    return rtl::Format(LoadMessage(MSGENCODINGUNKNOWN), {name});
  if (encoded.outcome == TManifestBytes::NotACharacter) {
    std::string bytes;
    for (const char c : encoded.character) {
      static const char kHex[] = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(c);
      if (!bytes.empty()) bytes += ' ';
      bytes += std::string("0x") + kHex[b >> 4] + kHex[b & 15];
    }
    return rtl::Format(LoadMessage(MSGNOTACHARACTER), {encoded.line, bytes, rtl::GetACP()});
  }
  return rtl::Format(LoadMessage(MSGENCODINGLACKSCHARACTER),
                     {name, encoded.character, encoded.line});
}

AnsiString StillEmbeddedMessage(const TManifestRename& rename) {
  AnsiString why;
  if (rename.nameTaken)
    why = LoadMessage(IDS_WHYNAMETAKEN);
  else if (!rename.renameFailure.empty())
    why = rtl::Format(LoadMessage(IDS_WHYRENAMEFAILED), {rename.renameFailure});
  else if (rename.unsaved)
    why = LoadMessage(IDS_WHYNOTSAVED);
  else
    why = rtl::Format(LoadMessage(IDS_WHYANOTHERLANGUAGE), {int{rename.otherLanguage.value_or(0)}});
  return rtl::Format(LoadMessage(MSGMANIFESTNOTRENAMED), {rename.resourceFile, why});
}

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
  pmManifest = BuildManifestMenu(*this, *txtManifest, txtManifest->Text());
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
  // The bytes Save writes, made once: the check reads these very bytes. A manifest Windows
  // would refuse stops the program from starting: asked before anything is saved or written.
  const TManifestBytes encoded = EncodeManifest(txtManifest->Text());
  if (!ConfirmManifest(*this, *txtManifest, encoded)) return;
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) {
    ShowMessageBox(LoadMessage(MSGNOACTIVEPROJECT), vcl::mtInformation);
    return;
  }
  if (!project->Save(false, true)) return;
  // Read after the save: a first save may have moved the project.
  const AnsiString projectFolder = rtl::ExtractFilePath(project->GetFileName());
  if (!SaveAndCompileManifest(projectFolder, encoded)) return;
  TManifestRename rename = DeleteProjectManifest();
  // This save writes a rename that the one after it could not, when it can now.
  if (project->Save(false, true)) rename.unsaved = false;
  // The warning promised that the new manifest replaces the embedded one; when that could not
  // be done the user has to know, or the old manifest silently stays in force.
  if (rename.StillApplies()) ShowMessageBox(StillEmbeddedMessage(rename), vcl::mtError);
  // Then what else still overrides the new file: another linked resource, the built program.
  ReportWhatStillApplies();
  Close();
}

bool TfrmManifestForm::SaveAndCompileManifest(const AnsiString& projectFolder,
                                              const TManifestBytes& encoded) {
  const IPtr<IOTAProject> project = GetCurrentProject();
  if (!project) return false;
  const AnsiString manifestFile =
      project->GetProjectOptions()->GetTargetName() + AnsiString(kManifestSuffix);
  const AnsiString scriptFile = projectFolder + kManifestScript;

  // A text that cannot be saved as it declares itself touches nothing.
  if (encoded.outcome != TManifestBytes::Encoded) {
    ShowMessageBox(EncodingMessage(encoded), vcl::mtError);
    return false;
  }

  // Every box is shown once the guarded part is over, so that a failure of the box itself is
  // not taken for a failed file operation. An older manifest is not deleted ahead of the write:
  // the new text replaces it in one step, so whatever stops the write leaves the old one as it
  // was. That it, and the script, could be deleted is still asked first, so a file the user may
  // not replace gives the same box as before, untouched. The script goes only once the manifest
  // is written: a save that fails leaves the project as it found it.
  AnsiString undeletable, notWritten;
  bool written = false;
  try {
    if (win::FileExists(manifestFile) && !win::CheckDeleteFile(manifestFile)) {
      undeletable = manifestFile;
    } else if (win::FileExists(scriptFile) && !win::CheckDeleteFile(scriptFile)) {
      undeletable = scriptFile;
    } else {
      win::WriteOptions options;
      // An old manifest that is a link gives way, as deleting it and creating the file would.
      options.replaceLink = true;
      if (!win::WriteFileAtomic(manifestFile, std::string_view(encoded.bytes), options)) {
        notWritten = Reason(win::LastErrorMessage(), manifestFile);
      } else {
        written = true;
        if (win::FileExists(scriptFile) && !win::DeleteFile(scriptFile)) undeletable = scriptFile;
      }
    }
  } catch (const std::exception& e) {
    if (written)
      undeletable = scriptFile;
    else
      notWritten = Reason(e.what(), manifestFile);
  }
  if (!notWritten.empty()) {
    ShowMessageBox(rtl::Format(LoadMessage(MSGMANIFESTNOTWRITTEN), {manifestFile, notWritten}),
                   vcl::mtError);
    return false;
  }
  if (!undeletable.empty()) {
    ShowMessageBox(rtl::Format(LoadMessage(MSGCANTDELETEOLDFILE), {undeletable}), vcl::mtError);
    return false;
  }
  return written;
}
