// A notification the host may send to an object that is about to be destroyed.
#ifndef CONFIGFILEPLUGIN_IDESTROYEVENT_H
#define CONFIGFILEPLUGIN_IDESTROYEVENT_H

class IDestroyEvent {
 public:
  // Slot 0.
  virtual void OnDestroy() = 0;

 protected:
  ~IDestroyEvent() = default;
};

#endif
