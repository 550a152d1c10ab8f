/*
 * Loads the plug-in module once and makes sessions on it, each owning one plug-in object. One
 * session is shared; a mutex guards it and the path its user document was last moved to.
 */
#include "ServiceSession.h"

#include <mutex>

#include "HostPlatform.h"
#include "IPluginHost.h"

namespace {

// The service's host: it has no services, so that nothing is logged.
class QuietHost : public IPluginHost {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t QueryService(const char*, int32_t, void** out) override {
    *out = nullptr;
    return 0;
  }
};

// Defined before g_shared and so destroyed after it, since that session's destructor releases a
// plug-in that was given this host.
QuietHost g_host;

std::mutex g_sharedMutex;
ServiceSession g_shared;
std::string g_sharedUserFile;

}  // namespace

PFN_CreatePlugin CreatePluginExport() {
  // Runs once even across threads; a null result is kept, so a failed load is not retried.
  static const PFN_CreatePlugin create = [] {
    const host::LibraryHandle module = host::OpenLibrary(std::filesystem::path(ExecutableFolder()) /
                                                         WideString(host::kPluginFileName));
    return module != nullptr
               ? reinterpret_cast<PFN_CreatePlugin>(host::FindSymbol(module, "CreatePlugin"))
               : nullptr;
  }();
  return create;
}

std::string ExecutableFolder() {
  const std::filesystem::path executable = host::ExecutableFile();
  if (executable.empty()) return "./";
  return executable.parent_path().string() + "/";
}

bool ServiceSession::Open() {
  const PFN_CreatePlugin create = CreatePluginExport();
  m_pPlugin = create != nullptr ? create() : nullptr;
  if (m_pPlugin == nullptr) return false;
  m_pPlugin->SetHost(&g_host);
  void* service = nullptr;
  if (!m_pPlugin->Initialize() || !m_pPlugin->GetInterface(CONFIG_FILE_SERVICE_CODE, &service)) {
    Close();
    return false;
  }
  m_pService = static_cast<IConfigFileService*>(service);
  return true;
}

void ServiceSession::Close() {
  if (m_pPlugin != nullptr) m_pPlugin->Release();
  m_pPlugin = nullptr;
  m_pService = nullptr;
}

IConfigFileService* SharedServiceOn(const std::string& userFile) {
  const std::lock_guard<std::mutex> guard(g_sharedMutex);
  if (g_shared.Service() == nullptr) {
    if (!g_shared.Open()) return nullptr;
    // A new plug-in has not been moved to any file yet, so the old path must not match.
    g_sharedUserFile.clear();
  }
  if (g_sharedUserFile != userFile) {
    if (!g_shared.Service()->InitSysConfigFile(host::Utf8ToWide(userFile).c_str(), 1))
      return nullptr;
    // Set only after success, so that a failed move is tried again.
    g_sharedUserFile = userFile;
  }
  // The lock ends here, so a caller must finish with the pointer before CloseSharedService runs.
  return g_shared.Service();
}

void CloseSharedService() {
  const std::lock_guard<std::mutex> guard(g_sharedMutex);
  g_shared.Close();
}
