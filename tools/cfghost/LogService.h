// The host's log service: the service's records for cfghost's own diagnosis, and as lines on
// standard error or in a log file for the user.
#ifndef CFGHOST_LOGSERVICE_H
#define CFGHOST_LOGSERVICE_H

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ILogService.h"

struct LogRecord {
  int32_t level;
  std::string message;
};

// Keeps every record, so that cfghost can tell why an operation failed, and writes it to the
// stream, when there is one, as "[level] module source:line message", where source is the
// base name of the source path without its extension. Levels 3 (a setting missing on a read)
// and 4 (nothing wrong) are written only when verbose. May be called from any thread; never
// throws.
class CLogService : public ILogService {
 public:
  // out null: records are only kept.
  CLogService(std::ostream* out, bool bVerbose);

  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t WriteLog(int32_t level, const char* module, const char* sourcePath, int32_t line,
                   const char* message) override;

  // The records since the last call, oldest first; the list starts anew.
  std::vector<LogRecord> TakeRecords();

 private:
  std::ostream* const m_out;
  const bool m_bVerbose;
  std::mutex m_mutex;
  std::vector<LogRecord> m_records;
};

#endif
