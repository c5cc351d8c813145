// The wizard the package hands to the IDE: its identity in the repository and the command that
// checks the active project and opens the manifest dialog. Uses ToolsAPI.h, vcl/ and rtl/.
#pragma once

#include "ToolsAPI.h"

// IOTAProjectWizard extends IOTARepositoryWizard, which extends IOTAWizard: the one chain gives
// the object a single table of operations shared by all three.
class TVistaManifest : public TNotifierObject<IOTAProjectWizard> {
 public:
  // IOTAWizard
  AnsiString GetIDString() override;
  AnsiString GetName() override;
  TWizardState GetState() override;
  void Execute() override;
  // IOTARepositoryWizard
  AnsiString GetAuthor() override;
  AnsiString GetComment() override;
  AnsiString GetPage() override;
  HICON GetGlyph() override;
};

// Unit finalization: frees a dialog that never closed, before the package's code goes away.
void FinalizeVistaManifest();
