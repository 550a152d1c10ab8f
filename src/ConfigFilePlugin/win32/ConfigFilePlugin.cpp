// The plug-in object and the library's export CreatePlugin, which alone carries the export
// attribute CFP_API that the build defines.
#include "win32/ConfigFilePlugin.h"

#include <mutex>
#include <new>

#include "IConfigFileService.h"
#include "win32/ConfigFileServiceImpl.h"

namespace cfp {

namespace {

const char kPluginGuid[] = "188F177A-8389-4e4f-A99B-C3FFF2CBB620";
const char kPluginName[] = "ConfigFilePlugin";
// The version of the project, major in the high byte: 257 is 1.1, the version resource's 1.1.0.0.
const int32_t kPluginVersion = (CFP_VERSION_MAJOR << 8) | CFP_VERSION_MINOR;
const int32_t kPluginType = 1;

CConfigFilePlugin* g_pPlugin = nullptr;

// Guards the making and the end of the plug-in and its service, so that threads asking for
// them for the first time at once get one of each.
std::mutex& LifetimeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

}  // namespace cfp

extern "C" CFP_API IBasePlugin* CreatePlugin() {
  try {
    const std::lock_guard<std::mutex> guard(cfp::LifetimeMutex());
    if (cfp::g_pPlugin == nullptr) cfp::g_pPlugin = new (std::nothrow) cfp::CConfigFilePlugin;
    return cfp::g_pPlugin;
  } catch (...) {
    return nullptr;
  }
}

namespace cfp {

CConfigFilePlugin::CConfigFilePlugin() : m_pHost(nullptr), m_pService(nullptr) {}

CConfigFilePlugin::~CConfigFilePlugin() {
  try {
    const std::lock_guard<std::mutex> guard(LifetimeMutex());
    delete m_pService;
  } catch (...) {
  }
  m_pService = nullptr;
  // A later CreatePlugin makes a new plug-in instead of handing out this freed one.
  if (g_pPlugin == this) g_pPlugin = nullptr;
}

void CConfigFilePlugin::Release() {
  try {
    delete this;
  } catch (...) {
  }
}

int32_t CConfigFilePlugin::QueryStatus() { return 0; }

void CConfigFilePlugin::SetHost(IPluginHost* host) { m_pHost = host; }

bool CConfigFilePlugin::Initialize() { return true; }

bool CConfigFilePlugin::GetInterface(int32_t code, void** out) {
  *out = nullptr;
  if (code != CONFIG_FILE_SERVICE_CODE) return false;
  try {
    CConfigFileServiceImpl* pService;
    {
      const std::lock_guard<std::mutex> guard(LifetimeMutex());
      pService = m_pService = CConfigFileServiceImpl::GetInstance();
    }
    if (pService == nullptr) return false;
    // Outside the guard: handing over the host takes the service lock, which an operation
    // that logs may hold while its host calls back here.
    pService->SetHost(m_pHost);
    *out = static_cast<IConfigFileService*>(pService);
    return true;
  } catch (...) {
    return false;
  }
}

int32_t CConfigFilePlugin::GetPluginType() { return kPluginType; }

const char* CConfigFilePlugin::GetPluginGuid() { return kPluginGuid; }

int32_t CConfigFilePlugin::GetPluginVersion() { return kPluginVersion; }

const char* CConfigFilePlugin::GetPluginName() { return kPluginName; }

bool CConfigFilePlugin::IsPluginValid() { return true; }

void CConfigFilePlugin::OnDestroy() {}

}  // namespace cfp
