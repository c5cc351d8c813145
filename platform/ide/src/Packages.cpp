// Design-time packages: load a library, check its package information, register its resources
// as a module, run its units; on unload undo all of that in reverse.
#include <dlfcn.h>

#include <algorithm>

#include "IdeImpl.h"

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

void RunFinalizations(Ide& ide, Package& package) {
  const TPackageInfo& info = *package.info;
  while (package.unitsInitialized > 0) {
    const TPackageUnit& unit = info.units[--package.unitsInitialized];
    if (!unit.finalization) continue;
    try {
      unit.finalization();
    } catch (const std::exception& e) {
      ide.Log("Error: " + package.path.string() + ": finalization of unit " +
              (unit.name ? unit.name : "?") + ": " + e.what());
    }
  }
}

}  // namespace

void Ide::Impl::Unload(Ide& ide, Package& package) {
  const bool wizardsGone = ReleaseWizards(wizards, &package);
  RunFinalizations(ide, package);
  rtl::UnregisterModule(package.module);
  if (package.info->instance) *package.info->instance = 0;
  if (wizardsGone) {
    dlclose(package.handle);
  } else {
    // Code of the package is still referenced: unmapping it would leave that reference
    // pointing at nothing.
    ide.Log("Package " + package.path.string() +
            ": a wizard is still referenced elsewhere; its library stays loaded");
  }
  package.handle = nullptr;
}

void Ide::LoadPackage(const std::filesystem::path& library) {
  const std::string file = library.string();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Error(file + ": cannot be loaded (" + DlError() + ")");
  for (const auto& loaded : impl_->packages) {
    if (loaded->handle == handle) {
      // The same library under another name: its units must not run twice.
      dlclose(handle);
      throw Error(file + ": already loaded as " + loaded->path.string());
    }
  }
  auto* entry = reinterpret_cast<GetPackageInfoFunc*>(dlsym(handle, kPackageInfoEntry));
  if (!entry) {
    dlclose(handle);
    throw Error(file + ": not a package (no " + kPackageInfoEntry + ")");
  }
  const TPackageInfo* info = entry();
  if (!info || info->version != kPackageInfoVersion) {
    dlclose(handle);
    throw Error(file + ": unsupported package information (version " +
                (info ? std::to_string(info->version) : std::string("none")) + ")");
  }
  if (!(info->flags & pfDesignOnly)) {
    dlclose(handle);
    throw Error(file + ": not a design-time package");
  }
  if (info->unitCount > 0 && !info->units) {
    dlclose(handle);
    throw Error(file + ": package information lists units but gives none");
  }

  auto package = std::make_unique<Package>();
  package->path = library;
  package->handle = handle;
  package->info = info;
  try {
    const std::span<const std::uint8_t> resources =
        info->resources && info->resourcesSize ? std::span(info->resources, info->resourcesSize)
                                               : std::span<const std::uint8_t>(kEmptyRes);
    package->module =
        rtl::RegisterModule(info->name ? info->name : library.stem().string(), resources);
  } catch (const std::exception& e) {
    dlclose(handle);
    throw Error(file + ": its resources cannot be read (" + e.what() + ")");
  }
  if (info->instance) *info->instance = package->module;

  Impl& s = *impl_;
  const char* phase = "initialization";
  const char* unitName = "?";
  try {
    for (std::size_t i = 0; i < info->unitCount; ++i) {
      unitName = info->units[i].name ? info->units[i].name : "?";
      if (info->units[i].initialization) info->units[i].initialization();
      package->unitsInitialized = i + 1;
    }
    phase = "Register";
    s.loading = package.get();
    for (std::size_t i = 0; i < info->unitCount; ++i) {
      unitName = info->units[i].name ? info->units[i].name : "?";
      if (info->units[i].Register) info->units[i].Register();
    }
    s.loading = nullptr;
  } catch (const std::exception& e) {
    s.loading = nullptr;
    const std::string message = e.what();
    s.Unload(*this, *package);
    throw Error(file + ": " + phase + " of unit " + unitName + " failed: " + message);
  }
  const std::string description = info->description ? info->description : "";
  s.packages.push_back(std::move(package));
  Log("Loaded package " + file + ": " + description);
}

void Ide::UnloadPackages() {
  Impl& s = *impl_;
  while (!s.packages.empty()) {
    std::unique_ptr<Package> package = std::move(s.packages.back());
    s.packages.pop_back();
    s.Unload(*this, *package);
    Log("Unloaded package " + package->path.string());
  }
}

std::vector<std::string> Ide::PackageDescriptions() const {
  std::vector<std::string> out;
  for (const auto& p : impl_->packages)
    out.push_back(p->info->description ? p->info->description : "");
  return out;
}

}  // namespace ide
