// The host's log service.
#include "LogService.h"

namespace {

// "src\ConfigFilePlugin\win32\ConfigFileServiceImpl.cpp" gives "ConfigFileServiceImpl";
// both separators count, since the library names its sources the Windows way on every platform.
std::string SourceName(const std::string& path) {
  const size_t start = path.find_last_of("\\/") + 1;  // 0 when there is no separator
  const size_t dot = path.rfind('.');
  const size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
  return path.substr(start, end - start);
}

}  // namespace

CLogService::CLogService(std::ostream* out, bool bVerbose) : m_out(out), m_bVerbose(bVerbose) {}

int32_t CLogService::WriteLog(int32_t level, const char* module, const char* sourcePath,
                              int32_t line, const char* message) {
  // A record that cannot be kept or written is dropped here: the library would drop it too.
  try {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(LogRecord{level, message});
    if (m_out == nullptr || ((level == 3 || level == 4) && !m_bVerbose)) return 0;
    *m_out << '[' << level << "] " << module << ' ' << SourceName(sourcePath) << ':' << line << ' '
           << message << std::endl;
  } catch (...) {
  }
  return 0;
}

std::vector<LogRecord> CLogService::TakeRecords() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<LogRecord> records;
  records.swap(m_records);
  return records;
}
