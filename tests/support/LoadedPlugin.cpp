// Loads the library once per test process.
#include "support/LoadedPlugin.h"

#include "os/Os.h"
#include "support/TestFiles.h"

std::filesystem::path PluginLibraryPath() {
  return ExecutableFolder() / std::filesystem::path(WideString(os::kPluginFileName));
}

PFN_CreatePlugin LoadCreatePlugin() {
  static os::LibraryHandle module = os::OpenLibrary(ToWide(PluginLibraryPath()));
  if (module == nullptr) return nullptr;
  return reinterpret_cast<PFN_CreatePlugin>(os::FindSymbol(module, "CreatePlugin"));
}
