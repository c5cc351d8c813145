// Design-time packages: load a library, check its package information, register its resources
// as a module, run its units; on unload undo all of that in reverse. Each step moves a package
// from one state to the next (Package.h); a failed step is undone by the one teardown.
#include <dlfcn.h>

#include <stdexcept>

#include "IdeImpl.h"
#include "Package.h"
#include "ide/Ide.h"

namespace ide {

namespace {

// A resource file with no entries (the 32-byte header entry alone), for packages that embed
// none: every package still gets a module handle.
constexpr std::uint8_t kEmptyRes[32] = {0, 0,    0,    0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0,
                                        0, 0xFF, 0xFF, 0, 0,    0, 0, 0, 0,    0,    0,
                                        0, 0,    0,    0, 0,    0, 0, 0, 0,    0};

std::string DlError() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

const char* StateName(Package::State state) {
  switch (state) {
    case Package::State::New:
      return "new";
    case Package::State::Read:
      return "read";
    case Package::State::Loaded:
      return "loaded";
    case Package::State::Registered:
      return "registered";
    case Package::State::Unloading:
      return "unloading";
    case Package::State::Unloaded:
      return "unloaded";
    case Package::State::Failed:
      return "failed";
  }
  return "?";
}

const char* UnitName(const TPackageUnit& unit) {
  return unit.name ? unit.name : "?";
}

// Drops the package's wizards. Returns false when one of them is still referenced elsewhere,
// in which case the library must stay mapped.
bool ReleaseWizards(std::vector<RegisteredWizard>& wizards, const Package* package) {
  std::vector<IPtr<IOTAWizard>> released;
  for (auto it = wizards.begin(); it != wizards.end();) {
    if (it->package == package) {
      released.push_back(std::move(it->wizard));
      it = wizards.erase(it);
    } else {
      ++it;
    }
  }
  bool allGone = true;
  for (IPtr<IOTAWizard>& w : released) {
    if (w.release()->_Release() > 0) allGone = false;
  }
  return allGone;
}

}  // namespace

Package::Package(std::filesystem::path library) : path_(std::move(library)) {}

Package::~Package() {
  if (handle_ && state_ == State::Read) dlclose(handle_);
}

void Package::Expect(State wanted, const char* call) const {
  if (state_ != wanted)
    throw std::logic_error(std::string("Package::") + call + " on a package that is " +
                           StateName(state_) + " (" + path_.string() + ")");
}

std::string Package::Description() const {
  return info_ && info_->description ? info_->description : "";
}

void Package::Open() {
  Expect(State::New, "Open");
  const std::string file = path_.string();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Error(file + ": cannot be loaded (" + DlError() + ")");
  // From here the handle is the package's, so whatever is refused below is closed by the
  // teardown (or by the destructor) and nowhere else.
  handle_ = handle;
  auto* entry = reinterpret_cast<GetPackageInfoFunc*>(dlsym(handle, kPackageInfoEntry));
  if (!entry) throw Error(file + ": not a package (no " + kPackageInfoEntry + ")");
  const TPackageInfo* info = entry();
  if (!info || info->version != kPackageInfoVersion)
    throw Error(file + ": unsupported package information (version " +
                (info ? std::to_string(info->version) : std::string("none")) + ")");
  if (!(info->flags & pfDesignOnly)) throw Error(file + ": not a design-time package");
  if (info->unitCount > 0 && !info->units)
    throw Error(file + ": package information lists units but gives none");
  info_ = info;
  state_ = State::Read;
}

void Package::Initialize() {
  Expect(State::Read, "Initialize");
  const std::string file = path_.string();
  try {
    const std::span<const std::uint8_t> resources =
        info_->resources && info_->resourcesSize ? std::span(info_->resources, info_->resourcesSize)
                                                 : std::span<const std::uint8_t>(kEmptyRes);
    module_ = rtl::RegisterModule(info_->name ? info_->name : path_.stem().string(), resources);
  } catch (const std::exception& e) {
    throw Error(file + ": its resources cannot be read (" + e.what() + ")");
  }
  if (info_->instance) *info_->instance = module_;
  state_ = State::Loaded;
  // Loaded from here on: a unit that fails leaves the ones before it initialized, and the
  // teardown finalizes exactly those.
  for (std::size_t i = 0; i < info_->unitCount; ++i) {
    const TPackageUnit& unit = info_->units[i];
    try {
      if (unit.initialization) unit.initialization();
    } catch (const std::exception& e) {
      throw Error(file + ": initialization of unit " + UnitName(unit) + " failed: " + e.what());
    } catch (...) {
      throw Error(file + ": initialization of unit " + UnitName(unit) +
                  " failed: unknown exception");
    }
    unitsInitialized_ = i + 1;
  }
}

void Package::Register(Ide& ide) {
  Expect(State::Loaded, "Register");
  Ide::Impl& s = ide.State();
  // Wizards registered meanwhile belong to this package, on every way out.
  struct Registering {
    Ide::Impl& s;
    ~Registering() { s.loading = nullptr; }
  } registering{s};
  s.loading = this;
  const std::string file = path_.string();
  for (std::size_t i = 0; i < info_->unitCount; ++i) {
    const TPackageUnit& unit = info_->units[i];
    try {
      if (unit.Register) unit.Register();
    } catch (const std::exception& e) {
      throw Error(file + ": Register of unit " + UnitName(unit) + " failed: " + e.what());
    } catch (...) {
      throw Error(file + ": Register of unit " + UnitName(unit) + " failed: unknown exception");
    }
  }
  state_ = State::Registered;
}

void Package::Unload(Ide& ide) {
  Expect(State::Registered, "Unload");
  Teardown(ide);
  state_ = State::Unloaded;
}

void Package::Abandon(Ide& ide) {
  if (state_ == State::Unloaded || state_ == State::Failed) return;
  if (state_ == State::Unloading) throw std::logic_error("Package::Abandon while it unloads");
  Teardown(ide);
  state_ = State::Failed;
}

void Package::Teardown(Ide& ide) {
  const State from = state_;
  state_ = State::Unloading;
  Ide::Impl& s = ide.State();
  const bool wizardsGone = ReleaseWizards(s.wizards, this);
  while (unitsInitialized_ > 0) {
    const TPackageUnit& unit = info_->units[--unitsInitialized_];
    if (!unit.finalization) continue;
    try {
      unit.finalization();
    } catch (const std::exception& e) {
      ide.Log("Error: " + path_.string() + ": finalization of unit " + UnitName(unit) + ": " +
              e.what());
    } catch (...) {
      ide.Log("Error: " + path_.string() + ": finalization of unit " + UnitName(unit) +
              ": unknown exception");
    }
  }
  if (from == State::Loaded || from == State::Registered) {
    rtl::UnregisterModule(module_);
    module_ = 0;
    if (info_->instance) *info_->instance = 0;
  }
  if (!handle_) return;
  if (wizardsGone) {
    dlclose(handle_);
  } else {
    // Code of the package is still referenced: unmapping it would leave that reference
    // pointing at nothing.
    ide.Log("Package " + path_.string() +
            ": a wizard is still referenced elsewhere; its library stays loaded");
  }
  handle_ = nullptr;
}

void Ide::LoadPackage(const std::filesystem::path& library) {
  Impl& s = *impl_;
  auto package = std::make_unique<Package>(library);
  try {
    package->Open();
    for (const auto& loaded : s.packages) {
      // The same library under another name: its units must not run twice.
      if (loaded->Handle() == package->Handle())
        throw Error(library.string() + ": already loaded as " + loaded->Path().string());
    }
    package->Initialize();
    package->Register(*this);
  } catch (...) {
    package->Abandon(*this);
    throw;
  }
  s.packages.push_back(std::move(package));
  Log("Loaded package " + library.string() + ": " + s.packages.back()->Description());
}

void Ide::UnloadPackages() {
  Impl& s = *impl_;
  while (!s.packages.empty()) {
    std::unique_ptr<Package> package = std::move(s.packages.back());
    s.packages.pop_back();
    package->Unload(*this);
    Log("Unloaded package " + package->Path().string());
  }
}

std::vector<std::string> Ide::PackageDescriptions() const {
  std::vector<std::string> out;
  for (const auto& p : impl_->packages) out.push_back(p->Description());
  return out;
}

}  // namespace ide
