// The recording host of the tests.
#include "support/RecordingHost.h"

#include <cstring>
#include <ostream>

// Keeps what the plug-in logs and hands tests copies of it. QueryService gives out the address of
// the host's own log member, so the host must outlive the plug-in's use of it. One mutex guards
// the record list.
void PrintTo(const LevelAndMessage& entry, std::ostream* os) {
  *os << "{" << entry.level << ", \"" << entry.message << "\"}";
}

int32_t RecordingLog::WriteLog(int32_t level, const char* module, const char* sourcePath,
                               int32_t line, const char* message) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_records.push_back({level, module, sourcePath, line, message});
  return 0;
}

std::vector<LogRecord> RecordingLog::Records() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_records;
}

std::vector<LevelAndMessage> RecordingLog::Messages() const {
  std::vector<LevelAndMessage> messages;
  // Records() locks and returns a copy; holding the lock here as well would deadlock, as
  // std::mutex is not recursive.
  for (const LogRecord& record : Records()) messages.push_back({record.level, record.message});
  return messages;
}

void RecordingLog::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_records.clear();
}

int32_t RecordingHost::QueryService(const char* serviceId, int32_t, void** out) {
  // Counted before the id is checked, so refused lookups count too.
  ++lookups;
  if (std::strcmp(serviceId, LOG_SERVICE_ID) != 0) return 0;
  *out = static_cast<ILogService*>(&log);
  return 1;
}
