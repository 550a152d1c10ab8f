// The OS layer on Windows: Win32 wide functions only.
#include "os/Os.h"

#include <windows.h>

#include <memory>
#include <new>
#include <random>

namespace os {

static_assert(sizeof(WideChar) == sizeof(WCHAR), "WideChar must be a UTF-16 unit");

const WideChar kPathSeparator = L'\\';
const FileHandle kInvalidFile = reinterpret_cast<FileHandle>(INVALID_HANDLE_VALUE);

namespace {

thread_local uint32_t t_lastError = 0;

bool Fail() {
  t_lastError = GetLastError();
  return false;
}

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

uint32_t LastError() { return t_lastError; }

// ---- text ----

// Both conversions ask the system for the size first, then convert into an array of exactly
// that size. Without flags, malformed input and unmappable characters become the system's
// replacement instead of failing the conversion.
bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out) {
  out.clear();
  int count = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (count == 0) return Fail();
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[count]);
  if (MultiByteToWideChar(codePage, 0, text, -1, buffer.get(), count) == 0) return Fail();
  out.assign(buffer.get());
  return true;
}

bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out) {
  out.clear();
  int count = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count == 0) return Fail();
  std::unique_ptr<char[]> buffer(new char[count]);
  if (WideCharToMultiByte(codePage, 0, text, -1, buffer.get(), count, nullptr, nullptr) == 0)
    return Fail();
  out.assign(buffer.get());
  return true;
}

// ---- process ----

bool ExecutablePath(WideString& path) {
  path.clear();
  // MAX_PATH first; a longer path is truncated to the buffer's size, so ask again with more.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &buffer[0], size);
    if (n == 0) return Fail();
    if (n < size) {
      path.assign(buffer.c_str(), n);
      return true;
    }
  }
  t_lastError = ERROR_INSUFFICIENT_BUFFER;
  return false;
}

// ---- mutex ----

MutexHandle CreateMutexObject() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  if (mutex == nullptr) Fail();
  return mutex;
}

// A wait that ends with WAIT_ABANDONED still owns the mutex, which is what callers want.
void LockMutex(MutexHandle mutex) { WaitForSingleObject(mutex, INFINITE); }

void UnlockMutex(MutexHandle mutex) { ReleaseMutex(mutex); }

void CloseMutex(MutexHandle mutex) { CloseHandle(mutex); }

// ---- files ----

bool PathExists(const WideString& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return Fail();
  FindClose(find);
  return true;
}

bool CreateFolder(const WideString& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || Fail();
}

bool ResetAttributes(const WideString& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail();
  return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) || Fail();
}

bool RemoveFile(const WideString& path) { return DeleteFileW(path.c_str()) || Fail(); }

FileHandle OpenExclusive(const WideString& path, OpenMode mode) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            mode == OpenMode::CreateAlways ? CREATE_ALWAYS : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail();
  return reinterpret_cast<FileHandle>(file);
}

bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead) {
  DWORD n = 0;
  bool ok = ReadFile(AsHandle(file), buffer, size, &n, nullptr) || Fail();
  bytesRead = n;
  return ok;
}

bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten) {
  DWORD n = 0;
  bool ok = WriteFile(AsHandle(file), data, size, &n, nullptr) || Fail();
  bytesWritten = n;
  return ok;
}

bool CloseFile(FileHandle file) { return CloseHandle(AsHandle(file)) || Fail(); }

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  std::string data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    data.reserve(static_cast<size_t>(size.QuadPart));
  char chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
      Fail();
      CloseHandle(file);
      return false;
    }
    if (n == 0) break;
    data.append(chunk, n);
  }
  CloseHandle(file);
  contents.swap(data);
  return true;
}

// ---- atomic replacement ----

namespace {

// The file that path names, with a symbolic link followed, so that the link stays a link.
bool ResolveTarget(const WideString& path, DWORD attributes, WideString& target) {
  target = path;
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  wchar_t buffer[32768];
  DWORD n = GetFinalPathNameByHandleW(file, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (n == 0 || n >= 32768) return Fail();
  target.assign(buffer, n);
  return true;
}

WideString TemporaryName(const WideString& target) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::random_device rd;
  WideString name = target + L".tmp-";
  for (int i = 0; i < 4; ++i) {
    uint32_t r = rd();
    for (int j = 0; j < 8; ++j, r >>= 4) name += kDigits[r & 15];
  }
  return name;
}

bool WriteAll(HANDLE file, const std::string& contents) {
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(file, data, chunk, &n, nullptr)) return Fail();
    if (n == 0) {
      t_lastError = ERROR_WRITE_FAULT;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

// Virus scanners and sync clients hold a freshly written file for a moment; a rename that
// meets them is tried again for some tens of milliseconds.
bool MoveOver(const WideString& from, const WideString& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD error = GetLastError();
    if (attempt == 5 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED))
      return Fail();
    Sleep(10);
  }
}

}  // namespace

bool ReplaceFileContents(const WideString& path, const std::string& contents) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  WideString target;
  if (!ResolveTarget(path, attributes, target)) return false;
  if (target != path) attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    t_lastError = ERROR_ACCESS_DENIED;
    return false;
  }

  WideString temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TemporaryName(target);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return Fail();

  bool ok = WriteAll(file, contents);
  if (ok) ok = FlushFileBuffers(file) || Fail();
  if (!CloseHandle(file) && ok) ok = Fail();
  // The replaced file's attributes (hidden, system, archive) carry over to the new one.
  if (ok && attributes != INVALID_FILE_ATTRIBUTES)
    ok = SetFileAttributesW(temp.c_str(), attributes & ~FILE_ATTRIBUTE_REPARSE_POINT) || Fail();
  if (ok) ok = MoveOver(temp, target);
  if (!ok) {
    uint32_t error = t_lastError;
    DeleteFileW(temp.c_str());
    t_lastError = error;
  }
  return ok;
}

}  // namespace os
