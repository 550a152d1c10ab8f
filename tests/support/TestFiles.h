// File and text helpers for tests: the test executable's folder, whole-file bytes, wide text.
#ifndef CFP_TESTS_TESTFILES_H
#define CFP_TESTS_TESTFILES_H

#include <filesystem>
#include <string>
#include <vector>

#include "WideChar.h"

namespace fs = std::filesystem;

// The folder of the running test executable.
fs::path ExecutableFolder();

// The whole contents of a file, or "<missing>" when it cannot be read.
std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// The names in a folder, sorted: to show what a test left there.
std::vector<std::string> Names(const fs::path& folder);

// A path as the interfaces take it.
WideString ToWide(const fs::path& path);
// UTF-16 text from UTF-8, for arguments.
WideString W(const std::string& utf8);

// Copies the runtime DLLs that every program of the Windows build needs beside it from this
// executable's folder into folder; nothing on Linux.
void CopyRuntimeLibraries(const fs::path& folder);

// Read-only on every platform: the write bits on POSIX, the read-only attribute on Windows.
void MakeReadOnly(const fs::path& path);
bool IsReadOnly(const fs::path& path);

// A fresh, empty folder under the system's temporary folder, removed by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

#endif
