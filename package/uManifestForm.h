// The manifest dialog: the form class bound to its description (resource TFRMMANIFESTFORM), the
// global holding the one live dialog, the package's messages, and the Save that writes the
// manifest beside the executable. Uses vcl/, win/, rtl/, the project helpers and Save's check.
#pragma once

#include <cstdint>

#include "ManifestEncoding.h"
#include "MessageIds.h"
#include "rtl/System.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using rtl::AnsiString;

// The messages, as identifiers of the package's string table (rtl::LoadResString(HInstance, id)).
inline constexpr std::uint32_t MSGMANIFESTEMPTY = IDS_MSGMANIFESTEMPTY;
inline constexpr std::uint32_t MSGCANTDELETEOLDFILE = IDS_MSGCANTDELETEOLDFILE;
inline constexpr std::uint32_t MSGNOACTIVEPROJECT = IDS_MSGNOACTIVEPROJECT;
inline constexpr std::uint32_t MSGPROJECTTYPENOTSUPORTED = IDS_MSGPROJECTTYPENOTSUPORTED;
inline constexpr std::uint32_t MSGWARNING = IDS_MSGWARNING;
inline constexpr std::uint32_t MSGMANIFESTNOTRENAMED = IDS_MSGMANIFESTNOTRENAMED;
inline constexpr std::uint32_t MSGMANIFESTNOTWRITTEN = IDS_MSGMANIFESTNOTWRITTEN;
inline constexpr std::uint32_t MSGENCODINGUNKNOWN = IDS_MSGENCODINGUNKNOWN;
inline constexpr std::uint32_t MSGENCODINGLACKSCHARACTER = IDS_MSGENCODINGLACKSCHARACTER;
inline constexpr std::uint32_t MSGNOTACHARACTER = IDS_MSGNOTACHARACTER;
inline constexpr std::uint32_t MSGMANIFESTREFUSED = IDS_MSGMANIFESTREFUSED;

// The text of one of the messages, from the package's own resources.
AnsiString LoadMessage(std::uint32_t message);
// The standard box of that kind (information, error) with the text and only an OK button.
void ShowMessageBox(const AnsiString& text, vcl::TMsgDlgType kind);

class TfrmManifestForm : public vcl::TForm {
 public:
  // Builds the dialog from its description in the package's resources; the editor then holds
  // the default manifest template.
  explicit TfrmManifestForm(vcl::TComponent* owner);
  ~TfrmManifestForm() override;
  AnsiString ClassName() const override { return "TfrmManifestForm"; }

  vcl::TMemo* txtManifest = nullptr;
  vcl::TButton* btnCancel = nullptr;
  vcl::TButton* btnSave = nullptr;
  vcl::TLabel* lbWarningMessage = nullptr;
  vcl::TLabel* lbLink = nullptr;
  // The editor's menu (ManifestMenu.h), built once the form is read.
  vcl::TPopupMenu* pmManifest = nullptr;

  void btnSaveClick(vcl::TObject* sender);
  void btnCancelClick(vcl::TObject* sender);
  void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
  void lbLinkClick(vcl::TObject* sender);

  // Writes the editor's text as `encoded` holds it (in the encoding its XML declaration names;
  // when it could not be encoded, says why and writes nothing) beside the current
  // project's target, replacing an older manifest of that name (or a link of that name) in one
  // step, then deletes an ApplicationManifest.rc in projectFolder (which ends with its
  // separator). False when the manifest was not written or the script is still there, which
  // has been reported by then: an old manifest or a script that may not be deleted is refused
  // before anything is touched.
  bool SaveAndCompileManifest(const AnsiString& projectFolder, const TManifestBytes& encoded);
};

// The one live dialog, or nullptr. Set when the wizard opens the dialog, cleared when it closes.
extern TfrmManifestForm* frmManifestForm;
