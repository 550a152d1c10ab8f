// The host object's interface, as far as plug-ins see it.
#ifndef CONFIGFILEPLUGIN_IPLUGINHOST_H
#define CONFIGFILEPLUGIN_IPLUGINHOST_H

#include <cstdint>

#include "IBaseInterface.h"

// Slots 0 and 1 are IBaseInterface's. Slots 2 to 13 hold host operations that plug-ins never
// call; they are declared here as reserved slots with empty bodies, only to keep QueryService
// in slot 14, and a host puts its own operations there.
class IPluginHost : public IBaseInterface {
 public:
  virtual void ReservedSlot2() {}
  virtual void ReservedSlot3() {}
  virtual void ReservedSlot4() {}
  virtual void ReservedSlot5() {}
  virtual void ReservedSlot6() {}
  virtual void ReservedSlot7() {}
  virtual void ReservedSlot8() {}
  virtual void ReservedSlot9() {}
  virtual void ReservedSlot10() {}
  virtual void ReservedSlot11() {}
  virtual void ReservedSlot12() {}
  virtual void ReservedSlot13() {}
  // Slot 14: looks a host service up by its id text and stores it through out, or leaves out
  // null. The service stays the host's; callers never release it. May be called from any
  // thread.
  virtual int32_t QueryService(const char* serviceId, int32_t version, void** out) = 0;

 protected:
  ~IPluginHost() = default;
};

#endif
