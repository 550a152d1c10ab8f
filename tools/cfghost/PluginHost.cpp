// The host object that cfghost hands to the plug-in.
#include "PluginHost.h"

#include <cstring>

CPluginHost::CPluginHost(ILogService& log) : m_log(log) {}

int32_t CPluginHost::QueryService(const char* serviceId, int32_t, void** out) {
  if (serviceId == nullptr || std::strcmp(serviceId, LOG_SERVICE_ID) != 0) {
    *out = nullptr;
    return 0;
  }
  *out = static_cast<ILogService*>(&m_log);
  return 1;
}
