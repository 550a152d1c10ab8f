// Loads the library once per test process.
#include "support/LoadedPlugin.h"

#include "HostPlatform.h"
#include "support/TestFiles.h"

// Opens the library beside the test executable at the first request for a symbol and answers later
// requests from the same handle.
std::filesystem::path PluginLibraryPath() {
  return ExecutableFolder() / std::filesystem::path(WideString(host::kPluginFileName));
}

void* LoadedPluginSymbol(const char* name) {
  // A failed load is kept too and not tried again.
  static host::LibraryHandle module = host::OpenLibrary(PluginLibraryPath());
  return module != nullptr ? host::FindSymbol(module, name) : nullptr;
}

PFN_CreatePlugin LoadCreatePlugin() {
  return reinterpret_cast<PFN_CreatePlugin>(LoadedPluginSymbol("CreatePlugin"));
}
