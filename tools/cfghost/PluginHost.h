// The host object that cfghost hands to the plug-in.
#ifndef CFGHOST_PLUGINHOST_H
#define CFGHOST_PLUGINHOST_H

#include "ILogService.h"
#include "IPluginHost.h"

// Serves one host service, the log service; the reserved slots keep IPluginHost's empty
// bodies. The log service is borrowed and must outlive the plug-in's use of this object.
class CPluginHost : public IPluginHost {
 public:
  explicit CPluginHost(ILogService& log);

  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  // Stores the log service through out for LOG_SERVICE_ID and returns 1; stores null and
  // returns 0 for any other id. Any version is accepted. May be called from any thread.
  int32_t QueryService(const char* serviceId, int32_t version, void** out) override;

 private:
  ILogService& m_log;
};

#endif
