// Loads the library once per test process.
#include "support/LoadedPlugin.h"

#include "HostPlatform.h"
#include "support/TestFiles.h"

std::filesystem::path PluginLibraryPath() {
  return ExecutableFolder() / std::filesystem::path(WideString(host::kPluginFileName));
}

PFN_CreatePlugin LoadCreatePlugin() {
  static host::LibraryHandle module = host::OpenLibrary(ToWide(PluginLibraryPath()));
  if (module == nullptr) return nullptr;
  return reinterpret_cast<PFN_CreatePlugin>(host::FindSymbol(module, "CreatePlugin"));
}
