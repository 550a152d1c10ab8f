// The folder of the host process's executable, cached after the first success.
#include "win32/ModuleDirectory.h"

#include "os/Os.h"

namespace cfp {

namespace {
WideString g_strModuleDirectory;
}

WideString GetModuleDirectory() {
  try {
    if (!g_strModuleDirectory.empty()) return g_strModuleDirectory;
    WideString path;
    if (!os::ExecutablePath(path)) return WideString();
    size_t separator = path.rfind(os::kPathSeparator);
    if (separator == WideString::npos) return WideString();
    g_strModuleDirectory = path.substr(0, separator + 1);
    return g_strModuleDirectory;
  } catch (...) {
    return WideString();
  }
}

}  // namespace cfp
