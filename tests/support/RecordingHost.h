// A host object for tests: answers the log service id with a log service that records every
// record it is sent.
#ifndef CFP_TESTS_RECORDINGHOST_H
#define CFP_TESTS_RECORDINGHOST_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ILogService.h"
#include "IPluginHost.h"

struct LogRecord {
  int32_t level;
  std::string module;
  std::string sourcePath;
  int32_t line;
  std::string message;
};

// One (level, message) pair, what most assertions compare.
struct LevelAndMessage {
  int32_t level;
  std::string message;
  bool operator==(const LevelAndMessage& other) const {
    return level == other.level && message == other.message;
  }
};
void PrintTo(const LevelAndMessage& entry, std::ostream* os);
using Log = std::vector<LevelAndMessage>;

class RecordingLog : public ILogService {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t WriteLog(int32_t level, const char* module, const char* sourcePath, int32_t line,
                   const char* message) override;

  std::vector<LogRecord> Records() const;
  std::vector<LevelAndMessage> Messages() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<LogRecord> m_records;
};

class RecordingHost : public IPluginHost {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t QueryService(const char* serviceId, int32_t version, void** out) override;

  RecordingLog log;
  // Counts QueryService calls, to show that every message looks the log service up anew.
  std::atomic<int> lookups{0};
};

#endif
