// The OS layer on Windows: Win32 wide functions only.
#include "os/Os.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "os/OsFaults.h"
#include "os/PieceComparison.h"

// The system calls of the file functions, each of which a test can make fail (os::InjectFault).
namespace sys {
namespace {

bool Faulted() {
  if (!os::TakeInjectedFault()) return false;
  SetLastError(ERROR_IO_DEVICE);
  return true;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return Faulted() ? INVALID_HANDLE_VALUE
                   : ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* done) {
  return !Faulted() && ::ReadFile(file, buffer, size, done, nullptr);
}
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* done) {
  return !Faulted() && ::WriteFile(file, data, size, done, nullptr);
}
BOOL FlushFileBuffers(HANDLE file) { return !Faulted() && ::FlushFileBuffers(file); }
BOOL CloseHandle(HANDLE file) {
  if (!Faulted()) return ::CloseHandle(file);
  ::CloseHandle(file);  // a failed close still releases the handle
  return FALSE;
}
BOOL SetEndOfFile(HANDLE file) { return !Faulted() && ::SetEndOfFile(file); }
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to) {
  return !Faulted() && ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  return !Faulted() && ::GetFileSizeEx(file, size);
}
BOOL LockFileEx(HANDLE file, DWORD flags, OVERLAPPED* at) {
  return !Faulted() && ::LockFileEx(file, flags, 0, 1, 0, at);
}
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return !Faulted() && ::GetFileInformationByHandle(file, info);
}
DWORD GetFileAttributesW(LPCWSTR path) {
  return Faulted() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path);
}
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  return !Faulted() && ::SetFileAttributesW(path, attributes);
}
BOOL GetFileAttributesExW(LPCWSTR path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return !Faulted() && ::GetFileAttributesExW(path, GetFileExInfoStandard, data);
}
HANDLE FindFirstFileW(LPCWSTR path, WIN32_FIND_DATAW* data) {
  return Faulted() ? INVALID_HANDLE_VALUE : ::FindFirstFileW(path, data);
}
BOOL CreateDirectoryW(LPCWSTR path) { return !Faulted() && ::CreateDirectoryW(path, nullptr); }
BOOL DeleteFileW(LPCWSTR path) { return !Faulted() && ::DeleteFileW(path); }
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return !Faulted() && ::MoveFileExW(from, to, flags);
}
DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size) {
  return Faulted() ? 0 : ::GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED);
}

}  // namespace
}  // namespace sys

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

namespace {

int Room(size_t capacity) { return capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity); }

// Whether a conversion that wrote n units may not have had room for all: it failed for want of
// room, or it filled the buffer, which wine does with as much as fits (a pair cut in two).
bool Truncated(int n, size_t capacity) {
  return capacity == 0 || (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) ||
         n == Room(capacity);
}

// The system's conversions into the caller's buffer; when it may have had too little room, a
// call without one gives the length. size -1: text ends at its zero, which is counted. 0 when the
// conversion cannot run. Without flags, malformed input and unmappable characters become the
// system's replacement instead of failing the conversion.
int ToUtf16(UINT codePage, const char* text, int size, WideChar* out, size_t capacity) {
  int n = capacity > 0 ? MultiByteToWideChar(codePage, 0, text, size, out, Room(capacity)) : 0;
  if (Truncated(n, capacity)) n = MultiByteToWideChar(codePage, 0, text, size, nullptr, 0);
  if (n == 0) Fail();
  return n;
}

int FromUtf16(UINT codePage, const WideChar* text, int size, char* out, size_t capacity) {
  int n = capacity > 0
              ? WideCharToMultiByte(codePage, 0, text, size, out, Room(capacity), nullptr, nullptr)
              : 0;
  if (Truncated(n, capacity))
    n = WideCharToMultiByte(codePage, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (n == 0) Fail();
  return n;
}

// The allocating conversions convert what the ones into a buffer convert: the text without its
// zero, measured first, then into a string one unit longer than needed, so that the buffer is
// not filled and need not be measured again.
template <typename In, typename Out, typename Convert>
bool ConvertAll(const In* text, Out& out, Convert convert) {
  out.clear();
  const size_t size = text == nullptr ? 0 : std::char_traits<In>::length(text);
  if (text == nullptr || size > INT_MAX) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  // An empty text has nothing to convert, but an unknown code page fails even so.
  if (size == 0) return convert(text, -1, nullptr, 0) != 0;
  const int count = convert(text, static_cast<int>(size), nullptr, 0);
  if (count == 0) return false;
  out.resize(static_cast<size_t>(count) + 1);
  if (convert(text, static_cast<int>(size), &out[0], out.size()) != count) return false;
  out.resize(static_cast<size_t>(count));
  return true;
}

}  // namespace

bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out) {
  return ConvertAll(text, out, [codePage](const char* in, int size, WideChar* to, size_t room) {
    return ToUtf16(codePage, in, size, to, room);
  });
}

bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out) {
  return ConvertAll(text, out, [codePage](const WideChar* in, int size, char* to, size_t room) {
    return FromUtf16(codePage, in, size, to, room);
  });
}

bool Utf16ToUtf8(const WideChar* text, size_t size, char* out, size_t capacity, size_t& length) {
  const int n =
      size == 0 || size > INT_MAX ? 0 : FromUtf16(CP_UTF8, text, int(size), out, capacity);
  length = static_cast<size_t>(n);
  return (n != 0 || size == 0) && length <= capacity;
}

bool Utf8ToUtf16(const char* text, size_t size, WideChar* out, size_t capacity, size_t& length) {
  const int n = size == 0 || size > INT_MAX ? 0 : ToUtf16(CP_UTF8, text, int(size), out, capacity);
  length = static_cast<size_t>(n);
  return (n != 0 || size == 0) && length <= capacity;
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
  if (TakeInjectedMutexFault()) {
    t_lastError = ERROR_NO_SYSTEM_RESOURCES;
    return nullptr;
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  if (mutex == nullptr) Fail();
  return mutex;
}

// A wait that ends with WAIT_ABANDONED still owns the mutex, which is what callers want.
void LockMutex(MutexHandle mutex) { WaitForSingleObject(mutex, INFINITE); }

void UnlockMutex(MutexHandle mutex) { ReleaseMutex(mutex); }

void CloseMutex(MutexHandle mutex) { CloseHandle(mutex); }

// ---- files ----

namespace {

// Paths at or past the length where some calls stop (CreateDirectoryW at MAX_PATH - 12) are
// handed over in the "\\?\" form, which has no such limit; names derived from a settings path
// ("<file>.tmp", "<file>.lock", kept copies) pass MAX_PATH where the path itself does not.
const size_t kLongPathFrom = MAX_PATH - 12;

WideString Long(const WideString& path) {
  if (path.size() < kLongPathFrom || path.compare(0, 4, L"\\\\?\\") == 0) return path;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

bool PathExists(const WideString& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = sys::FindFirstFileW(Long(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return Fail();
  FindClose(find);
  return true;
}

bool CreateFolder(const WideString& path) {
  return sys::CreateDirectoryW(Long(path).c_str()) || Fail();
}

bool FileSize(const WideString& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!sys::GetFileAttributesExW(Long(path).c_str(), &data)) return Fail();
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool ResetAttributes(const WideString& path) {
  const WideString name = Long(path);
  if (sys::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail();
  return sys::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL) || Fail();
}

bool RemoveFile(const WideString& path) { return sys::DeleteFileW(Long(path).c_str()) || Fail(); }

bool LastErrorIsNotFound() {
  return t_lastError == ERROR_FILE_NOT_FOUND || t_lastError == ERROR_PATH_NOT_FOUND;
}

bool LastErrorIsAlreadyExists() {
  return t_lastError == ERROR_FILE_EXISTS || t_lastError == ERROR_ALREADY_EXISTS;
}

FileHandle OpenExclusive(const WideString& path) {
  HANDLE file = sys::CreateFileW(Long(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) Fail();
  return reinterpret_cast<FileHandle>(file);
}

bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead) {
  DWORD n = 0;
  bool ok = sys::ReadFile(AsHandle(file), buffer, size, &n) || Fail();
  bytesRead = n;
  return ok;
}

bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten) {
  DWORD n = 0;
  bool ok = sys::WriteFile(AsHandle(file), data, size, &n) || Fail();
  bytesWritten = n;
  return ok;
}

bool CloseFile(FileHandle file) { return sys::CloseHandle(AsHandle(file)) || Fail(); }

namespace {

// Reads from the current position to the end into one string of the size that GetFileSizeEx
// tells; it grows only when the file grew meanwhile, and a file that shrank ends where its
// bytes end.
bool ReadAll(HANDLE file, std::string& contents) {
  LARGE_INTEGER size;
  const bool sized = sys::GetFileSizeEx(file, &size) && size.QuadPart > 0;
  std::string data(sized ? static_cast<size_t>(size.QuadPart) : 0, '\0');
  size_t used = 0;
  for (;;) {
    // A full string reads into a small buffer, since the end of a file is a read of nothing.
    char more[4096];
    const bool full = used == data.size();
    const size_t left = data.size() - used;
    DWORD n = 0;
    if (!(full
              ? sys::ReadFile(file, more, sizeof more, &n)
              : sys::ReadFile(file, &data[used], left > (1u << 30) ? (1u << 30) : DWORD(left), &n)))
      return Fail();
    if (n == 0) break;
    if (full) {
      data.append(more, n);
      data.resize(data.capacity());
    }
    used += n;
  }
  data.resize(used);
  contents.swap(data);
  return true;
}

bool WriteAll(HANDLE file, const std::string& contents) {
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!sys::WriteFile(file, data, chunk, &n)) return Fail();
    if (n == 0) {
      t_lastError = ERROR_WRITE_FAULT;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

// Reads share the file with everybody, so that they neither fail beside the holder of its lock
// nor keep another process's save from replacing it.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Removes a file on a failure path, keeping the error that caused the failure.
void RemoveKeepingError(const WideString& name) {
  const uint32_t error = t_lastError;
  sys::DeleteFileW(name.c_str());
  t_lastError = error;
}

}  // namespace

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  HANDLE file = sys::CreateFileW(Long(path).c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  const bool ok = ReadAll(file, contents);
  sys::CloseHandle(file);
  return ok;
}

// The lock's handles serve no reads: the settings file is read by path.
bool ReadLockedFile(const FileLock&, const WideString& path, std::string& contents) {
  return ReadWholeFile(path, contents);
}

bool LockedFileEquals(const FileLock&, const WideString& path, const std::string& text,
                      bool& equal) {
  equal = false;
  HANDLE file = sys::CreateFileW(Long(path).c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  LARGE_INTEGER size;
  bool ok = sys::GetFileSizeEx(file, &size) || Fail();
  if (ok && static_cast<uint64_t>(size.QuadPart) == text.size()) {
    ok = ReadsEqual(
        text,
        [file](char* buffer, size_t size) -> long long {
          DWORD n = 0;
          if (sys::ReadFile(file, buffer, static_cast<DWORD>(size), &n)) return n;
          Fail();
          return -1;
        },
        equal);
  }
  sys::CloseHandle(file);
  return ok;
}

// ---- the settings-file lock ----

namespace {

// The file that path names, with a symbolic link followed, so that the link stays a link.
bool ResolveTarget(const WideString& path, DWORD attributes, WideString& target) {
  target = path;
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  HANDLE file =
      sys::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[32768]);
  DWORD n = sys::GetFinalPathNameByHandleW(file, buffer.get(), 32768);
  sys::CloseHandle(file);
  if (n == 0 || n >= 32768) return Fail();
  target.assign(buffer.get(), n);
  return true;
}

}  // namespace

namespace {

// The byte that the lock covers: the first of the lock file, and in the form on the settings
// file one far past any size it can reach, which no reader of its bytes meets.
const DWORD kLockFileOffsetHigh = 0;
const DWORD kSettingsFileOffsetHigh = 0x7FFFFFFF;

bool WaitedTooLong(DWORD deadline) {
  if (static_cast<int32_t>(GetTickCount() - deadline) < 0) return false;
  t_lastError = WAIT_TIMEOUT;
  return true;
}

// Takes the exclusive lock of one byte of the file by try until the deadline.
LockResult TakeByte(HANDLE file, DWORD offsetHigh, DWORD deadline) {
  for (;;) {
    OVERLAPPED at = {};
    at.OffsetHigh = offsetHigh;
    if (sys::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, &at))
      return LockResult::Locked;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      t_lastError = error;
      return LockResult::Failed;
    }
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
    Sleep(2);
  }
}

void CloseIfOpen(FileHandle& file) {
  if (file != kInvalidFile) sys::CloseHandle(AsHandle(file));
  file = kInvalidFile;
}

// The identity of an open file: its volume and its index there.
bool IdentityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return sys::GetFileInformationByHandle(file, &info) || Fail();
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the open file is the one at the path now: a save may have renamed another over it
// while we waited.
bool IsFileAtPath(HANDLE held, const WideString& path, bool& same) {
  BY_HANDLE_FILE_INFORMATION heldInfo, currentInfo;
  if (!IdentityOf(held, heldInfo)) return false;
  HANDLE current =
      sys::CreateFileW(path.c_str(), 0, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (current == INVALID_HANDLE_VALUE) return Fail();
  const bool ok = IdentityOf(current, currentInfo);
  sys::CloseHandle(current);
  same = ok && SameFile(heldInfo, currentInfo);
  return ok;
}

// The lock on the settings file itself, for a process that can neither make nor open the lock
// file: opened for writing, sharing delete so that an atomic save still replaces it.
LockResult LockSettingsFileItself(const WideString& target, DWORD deadline, FileLock& lock) {
  for (;;) {
    HANDLE file = sys::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
      Fail();
      return LockResult::Failed;
    }
    lock.settingsFile = reinterpret_cast<FileHandle>(file);
    const LockResult result = TakeByte(file, kSettingsFileOffsetHigh, deadline);
    bool same = false;
    if (result != LockResult::Locked || !IsFileAtPath(file, target, same)) {
      CloseIfOpen(lock.settingsFile);
      return result == LockResult::Locked ? LockResult::Failed : result;
    }
    if (same) return LockResult::Locked;
    CloseIfOpen(lock.settingsFile);
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
  }
}

}  // namespace

LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock) {
  lock.lockFile = lock.settingsFile = kInvalidFile;
  if (path.empty()) {
    t_lastError = ERROR_FILE_NOT_FOUND;
    return LockResult::Failed;
  }
  const DWORD deadline = GetTickCount() + kSettingsLockWaitMs;
  const WideString name = Long(path);
  const DWORD attributes = sys::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND) {
    Fail();
    return LockResult::Failed;
  }
  WideString target;
  if (!ResolveTarget(name, attributes, target)) return LockResult::Failed;
  // Opened for writing: a process that may only read the lock file cannot take part.
  HANDLE file =
      sys::CreateFileW(Long(target + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                       makeLockFile ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    // No lock file stands or may be made or opened here: the settings file's own lock. Any
    // other failure fails the lock.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED ||
        error == ERROR_SHARING_VIOLATION || error == ERROR_WRITE_PROTECT)
      return LockSettingsFileItself(Long(target), deadline, lock);
    t_lastError = error;
    return LockResult::Failed;
  }
  lock.lockFile = reinterpret_cast<FileHandle>(file);
  const LockResult result = TakeByte(file, kLockFileOffsetHigh, deadline);
  if (result != LockResult::Locked) CloseIfOpen(lock.lockFile);
  return result;
}

void UnlockSettingsFile(FileLock& lock) {
  // Closing the handle releases its locks.
  CloseIfOpen(lock.lockFile);
  CloseIfOpen(lock.settingsFile);
}

// ---- saving ----

namespace {

enum class Outcome { Done, Failed, NotAtomic };

bool IsNoAccess(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Virus scanners and sync clients hold a freshly written file for a moment; a rename that
// meets them is tried again for some tens of milliseconds.
bool MoveOver(const WideString& from, const WideString& to) {
  for (int attempt = 0;; ++attempt) {
    if (sys::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    if (attempt == 5 || !IsNoAccess(GetLastError())) return Fail();
    Sleep(10);
  }
}

// Writes the bytes to "<dest>.tmp" with the given attributes and renames it over dest.
// NotAtomic when the folder may not be written or dest stays open elsewhere without delete
// sharing.
Outcome WriteAndRename(const WideString& dest, const std::string& bytes, DWORD attributes) {
  const WideString temp = Long(dest + L".tmp");
  // A new file has the archive mark, and writing sets it: attributes that hold it (and only
  // marks that a creation gives) are given at creation, others once the bytes are written.
  const DWORD kCreationMarks =
      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const bool atCreation = (attributes & FILE_ATTRIBUTE_ARCHIVE) && !(attributes & ~kCreationMarks);
  const DWORD created = atCreation ? attributes : FILE_ATTRIBUTE_NORMAL;
  HANDLE file = sys::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, CREATE_NEW, created);
  // Left by a process that ended during a save; the settings-file lock makes the name ours.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
      sys::DeleteFileW(temp.c_str()))
    file = sys::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, CREATE_NEW, created);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return t_lastError == ERROR_ACCESS_DENIED ? Outcome::NotAtomic : Outcome::Failed;
  }
  bool ok = WriteAll(file, bytes) && (sys::FlushFileBuffers(file) || Fail());
  if (!sys::CloseHandle(file) && ok) ok = Fail();
  if (ok && !atCreation) ok = sys::SetFileAttributesW(temp.c_str(), attributes) || Fail();
  if (ok && MoveOver(temp, Long(dest))) return Outcome::Done;
  RemoveKeepingError(temp);
  return ok && IsNoAccess(t_lastError) ? Outcome::NotAtomic : Outcome::Failed;
}

bool WriteAllAt(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start = {};
  return (sys::SetFilePointerEx(file, start) || Fail()) && WriteAll(file, bytes) &&
         (sys::SetEndOfFile(file) || Fail()) && (sys::FlushFileBuffers(file) || Fail());
}

// Writes over the file itself, sharing it with readers and writers that share it with us; on
// failure the old bytes go back as far as they can.
bool WriteInPlace(const WideString& target, const std::string& bytes) {
  HANDLE file =
      sys::CreateFileW(Long(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  std::string old;
  const bool ok = ReadAll(file, old) && WriteAllAt(file, bytes);
  if (!ok && !old.empty()) {
    const uint32_t error = t_lastError;
    WriteAllAt(file, old);
    t_lastError = error;
  }
  // The bytes are flushed: closing cannot change what the file holds.
  sys::CloseHandle(file);
  return ok;
}

}  // namespace

bool ReplaceFileContents(const WideString& path, const std::string& contents, bool makeWritable) {
  const WideString name = Long(path);
  DWORD attributes = sys::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND)
    return Fail();  // nothing is guessed about a file we cannot see
  WideString target;
  if (!ResolveTarget(name, attributes, target)) return false;
  if (target != name) attributes = sys::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // With makeWritable the file's attributes become normal: at once where a read-only mark
  // stands in the way, otherwise only before a save in place, since a new file replaces it.
  const bool normalize = exists && makeWritable && attributes != FILE_ATTRIBUTE_NORMAL;
  const bool readOnly = exists && (attributes & FILE_ATTRIBUTE_READONLY);
  if (normalize && readOnly && !sys::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL))
    return Fail();
  if (exists && makeWritable) attributes = FILE_ATTRIBUTE_NORMAL;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    t_lastError = ERROR_ACCESS_DENIED;
    return false;
  }
  // The replaced file's attributes (hidden, system, archive) carry over to the new one.
  DWORD kept = exists ? attributes & ~FILE_ATTRIBUTE_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  const Outcome outcome = WriteAndRename(target, contents, kept);
  if (outcome != Outcome::NotAtomic) return outcome == Outcome::Done;
  if (normalize && !readOnly && !sys::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL))
    return Fail();
  if (exists) return WriteInPlace(target, contents);
  t_lastError = ERROR_ACCESS_DENIED;
  return false;
}

bool CreateNewFile(const WideString& path, const std::string& bytes, const WideString& likePath) {
  const WideString name = Long(path);
  DWORD attributes = sys::GetFileAttributesW(Long(likePath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
  attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  HANDLE file = sys::CreateFileW(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                                 attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  bool ok = WriteAll(file, bytes) && (sys::FlushFileBuffers(file) || Fail());
  if (!sys::CloseHandle(file) && ok) ok = Fail();
  if (!ok) RemoveKeepingError(name);
  return ok;
}

bool RecreateFile(const WideString& path, const std::string& bytes) {
  const WideString name = Long(path);
  // A read-only file cannot be replaced; whatever stands there goes, with its marks.
  if (sys::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
    sys::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  return WriteAndRename(path, bytes, FILE_ATTRIBUTE_NORMAL) == Outcome::Done;
}

// ---- the identity of a file ----

namespace {

// The file's times of last change, through the seam of the system calls above.
BOOL GetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
  return !sys::Faulted() && ::GetFileInformationByHandleEx(file, FileBasicInfo, info, sizeof *info);
}

int64_t TimeUnits(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

// Two ticks of the system clock at its default rate (15.625 ms), in 100-nanosecond units.
const int64_t kFileTimeGranularity = 312500;

}  // namespace

bool IdentifyFile(const WideString& path, FileIdentity& identity) {
  // The moment is taken before the file is looked at, so that every write after the look
  // gets a time past it less a tick.
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  HANDLE file = sys::CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  const bool ok =
      (sys::GetFileInformationByHandle(file, &info) && GetFileBasicInfo(file, &basic)) || Fail();
  sys::CloseHandle(file);
  if (!ok) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.written = TimeUnits(info.ftLastWriteTime);
  identity.changed = basic.ChangeTime.QuadPart;
  identity.settled =
      std::max(identity.written, identity.changed) < TimeUnits(now) - kFileTimeGranularity;
  return true;
}

}  // namespace os
