// The host's log service, as plug-ins see it.
#ifndef CONFIGFILEPLUGIN_ILOGSERVICE_H
#define CONFIGFILEPLUGIN_ILOGSERVICE_H

#include <cstdint>

#include "IBaseInterface.h"

// The id text under which IPluginHost::QueryService gives the log service.
#define LOG_SERVICE_ID "999C080F-996F-49f5-BBB7-61FC76B272A9"

// Slots 0 and 1 are IBaseInterface's.
class ILogService : public IBaseInterface {
 public:
  // Slot 2: records one message. level: 2 failure, 3 setting missing on a read, 4 document
  // already loaded. All texts are zero-terminated and valid for the call only. May be called
  // from any thread; the result carries no meaning for plug-ins.
  virtual int32_t WriteLog(int32_t level, const char* module, const char* sourcePath, int32_t line,
                           const char* message) = 0;

 protected:
  ~ILogService() = default;
};

#endif
