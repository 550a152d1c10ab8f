// The base of every interface between the host and its plug-ins.
#ifndef CONFIGFILEPLUGIN_IBASEINTERFACE_H
#define CONFIGFILEPLUGIN_IBASEINTERFACE_H

#include <cstdint>

// Interfaces are used through their slot order, so they declare their operations in that order
// and nothing else: no virtual destructor, no overloads. Objects are destroyed by Release.
class IBaseInterface {
 public:
  // Slot 0: ends the caller's use of the object; what it frees depends on the object.
  virtual void Release() = 0;
  // Slot 1: a status value of the object.
  virtual int32_t QueryStatus() = 0;

 protected:
  ~IBaseInterface() = default;
};

#endif
