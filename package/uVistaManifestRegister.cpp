/*
 * Hands the IDE a new TVistaManifest as its IOTAWizard interface.
 */
#include "uVistaManifestRegister.h"

#include "ToolsAPI.h"
#include "uVistaManifest.h"

void Register() {
  RegisterPackageWizard(IPtr<IOTAWizard>(new TVistaManifest));
}
