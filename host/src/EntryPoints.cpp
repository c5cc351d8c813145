// The entry points a package calls, passed on to the IDE that installed itself.
#include "EntryPoints.h"

#include <atomic>

namespace host {
namespace {

std::atomic<const IdeEntryPoints*> installed{nullptr};

const IdeEntryPoints& Installed() {
  const IdeEntryPoints* entryPoints = installed.load();
  if (!entryPoints) throw rtl::Exception("no IDE is running");
  return *entryPoints;
}

}  // namespace

void SetIdeEntryPoints(const IdeEntryPoints* entryPoints) {
  installed.store(entryPoints);
}

}  // namespace host

void RegisterPackageWizard(const IPtr<IOTAWizard>& wizard) {
  host::Installed().registerPackageWizard(wizard);
}

IPtr<IBorlandIDEServices> BorlandIDEServices() {
  return host::Installed().borlandIDEServices();
}

IPtr<IOTAProject> GetActiveProject() {
  return host::Installed().getActiveProject();
}
