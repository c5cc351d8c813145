#include "uVistaManifest.h"

#include <string>
#include <utility>

#include "ManifestInForce.h"
#include "PackageModule.h"
#include "rtl/Resources.h"
#include "rtl/SysUtils.h"
#include "uManifestForm.h"

namespace {

constexpr const char* kIDString = "Velmor.ApplicationManifest";
constexpr const char* kName = "Application Manifest";
constexpr const char* kMaker = "Velmor Drask";
constexpr const char* kComment = "Application Manifest Add-In by Velmor Drask";
constexpr const char* kPage = "Other Files";
constexpr const char* kGlyphName = "MANIFEST";
// Only executables are given a manifest; compared byte for byte, as the target names it.
constexpr const char* kExecutableExt = ".exe";

AnsiString TargetName(const IPtr<IOTAProject>& project) {
  return project->GetProjectOptions()->GetTargetName();
}

}  // namespace

AnsiString TVistaManifest::GetIDString() {
  return kIDString;
}
AnsiString TVistaManifest::GetName() {
  return kName;
}
TWizardState TVistaManifest::GetState() {
  return {};
}

AnsiString TVistaManifest::GetAuthor() {
  return std::string(kMaker) + " (" + std::string(kMakerWebAddress) + ")";
}
AnsiString TVistaManifest::GetComment() {
  return kComment;
}
AnsiString TVistaManifest::GetPage() {
  return kPage;
}
HICON TVistaManifest::GetGlyph() {
  return rtl::LoadIcon(HInstance, res::ResId::FromAscii(kGlyphName));
}

void TVistaManifest::Execute() {
  const IPtr<IOTAProject> project = GetActiveProject();
  if (!project) {
    ShowMessageBox(LoadMessage(MSGNOACTIVEPROJECT), vcl::mtInformation);
    return;
  }
  if (rtl::ExtractFileExt(TargetName(project)) != kExecutableExt) {
    ShowMessageBox(LoadMessage(MSGPROJECTTYPENOTSUPORTED), vcl::mtInformation);
    return;
  }
  // A dialog still held (one whose modal loop was cut short) is shown again as it is.
  if (!frmManifestForm) frmManifestForm = new TfrmManifestForm(nullptr);
  const AnsiString manifestName =
      rtl::ExtractFileName(TargetName(project)) + AnsiString(kManifestSuffix);
  frmManifestForm->lbWarningMessage->SetCaption(
      rtl::Format(LoadMessage(MSGWARNING), {manifestName}));
  ReportManifestInForce();
  frmManifestForm->ShowModal();
}

void FinalizeVistaManifest() {
  delete std::exchange(frmManifestForm, nullptr);
}
