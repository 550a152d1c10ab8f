// The library loaded the way a host loads it: by path, then CreatePlugin by name.
#ifndef CFP_TESTS_LOADEDPLUGIN_H
#define CFP_TESTS_LOADEDPLUGIN_H

#include <filesystem>

#include "IBasePlugin.h"

// The library file beside the test executable.
std::filesystem::path PluginLibraryPath();

// CreatePlugin of the library, which stays loaded for the rest of the process; null when the
// library or its export cannot be found.
PFN_CreatePlugin LoadCreatePlugin();
// Any other export of that library; null when it has none of that name.
void* LoadedPluginSymbol(const char* name);

#endif
