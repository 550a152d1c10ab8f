// The host's log service: one line per record, on standard error or in a log file.
#ifndef CFGHOST_LOGSERVICE_H
#define CFGHOST_LOGSERVICE_H

#include <mutex>
#include <ostream>

#include "ILogService.h"

// Writes each record to the stream as "[level] module source:line message", where source is
// the base name of the source path without its extension. Levels 3 (a setting missing on a
// read) and 4 (a document already loaded) are written only when verbose. May be called from
// any thread; never throws.
class CLogService : public ILogService {
 public:
  CLogService(std::ostream& out, bool bVerbose);

  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t WriteLog(int32_t level, const char* module, const char* sourcePath, int32_t line,
                   const char* message) override;

 private:
  std::ostream& m_out;
  const bool m_bVerbose;
  std::mutex m_mutex;
};

#endif
