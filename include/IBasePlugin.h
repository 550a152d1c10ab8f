// The interface through which the host drives a plug-in.
#ifndef CONFIGFILEPLUGIN_IBASEPLUGIN_H
#define CONFIGFILEPLUGIN_IBASEPLUGIN_H

#include <cstdint>

#include "IBaseInterface.h"

class IPluginHost;

// Slots 0 and 1 are IBaseInterface's. The host calls CreatePlugin, SetHost, Initialize,
// GetInterface (once or more), and Release once, last. CreatePlugin, SetHost and GetInterface
// may come from several threads at once: the first requests make one plug-in and one service.
class IBasePlugin : public IBaseInterface {
 public:
  // Slot 2: the host object the plug-in hands to its services; borrowed, never released.
  virtual void SetHost(IPluginHost* host) = 0;
  // Slot 3.
  virtual bool Initialize() = 0;
  // Slot 4: stores the interface for code through out and returns true, or stores null and
  // returns false when the code is not served or the object cannot be made.
  virtual bool GetInterface(int32_t code, void** out) = 0;
  // Slot 5.
  virtual int32_t GetPluginType() = 0;
  // Slot 6: static text, owned by the plug-in.
  virtual const char* GetPluginGuid() = 0;
  // Slot 7.
  virtual int32_t GetPluginVersion() = 0;
  // Slot 8: static text, owned by the plug-in.
  virtual const char* GetPluginName() = 0;
  // Slot 9.
  virtual bool IsPluginValid() = 0;

 protected:
  ~IBasePlugin() = default;
};

// The library's one export: the plug-in object of the process, the same on every call, or
// null when it cannot be created. Look it up by this plain name.
extern "C" IBasePlugin* CreatePlugin();
typedef IBasePlugin* (*PFN_CreatePlugin)();

#endif
