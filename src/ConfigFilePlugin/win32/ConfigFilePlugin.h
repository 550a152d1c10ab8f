// The plug-in object: identity, the host object, and the configuration file service it owns.
#ifndef CONFIGFILEPLUGIN_CONFIGFILEPLUGIN_H
#define CONFIGFILEPLUGIN_CONFIGFILEPLUGIN_H

#include <atomic>

#include "IBasePlugin.h"
#include "IDestroyEvent.h"

namespace cfp {

class CConfigFileServiceImpl;

// One per process, made by CreatePlugin and destroyed by Release, which destroys the service
// too. CreatePlugin, SetHost and GetInterface may be called from several threads at once.
class CConfigFilePlugin final : public IBasePlugin, public IDestroyEvent {
 public:
  CConfigFilePlugin();

  void Release() override;
  int32_t QueryStatus() override;
  void SetHost(IPluginHost* host) override;
  bool Initialize() override;
  bool GetInterface(int32_t code, void** out) override;
  int32_t GetPluginType() override;
  const char* GetPluginGuid() override;
  int32_t GetPluginVersion() override;
  const char* GetPluginName() override;
  bool IsPluginValid() override;

  void OnDestroy() override;

 private:
  ~CConfigFilePlugin();

  std::atomic<IPluginHost*> m_pHost;  // SetHost and GetInterface may come from two threads
  CConfigFileServiceImpl* m_pService;
};

}  // namespace cfp

#endif
