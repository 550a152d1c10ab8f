// The OS layer on Windows: Win32 wide functions only.
#include "os/Os.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "os/OsFaults.h"
#include "os/PieceComparison.h"
#include "os/SaveSteps.h"

// The system calls of the file functions, each of which a test can make fail (os::InjectFault).
namespace cfp::sys {
namespace {

DWORD ErrorOf(os::Fault fault) {
  switch (fault) {
    case os::Fault::Interrupted: return ERROR_OPERATION_ABORTED;
    case os::Fault::WouldBlock: return ERROR_LOCK_VIOLATION;
    case os::Fault::Busy: return ERROR_BUSY;
    case os::Fault::Stale: return ERROR_UNEXP_NET_ERR;
    case os::Fault::NoSpace: return ERROR_DISK_FULL;
    case os::Fault::Sharing: return ERROR_SHARING_VIOLATION;
    case os::Fault::Io: break;
  }
  return ERROR_IO_DEVICE;
}

bool Faulted() {
  os::Fault fault;
  if (!os::TakeInjectedFault(fault)) return false;
  SetLastError(ErrorOf(fault));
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
BOOL CreateDirectoryW(LPCWSTR path) { return !Faulted() && ::CreateDirectoryW(path, nullptr); }
BOOL DeleteFileW(LPCWSTR path) { return !Faulted() && ::DeleteFileW(path); }
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return !Faulted() && ::MoveFileExW(from, to, flags);
}
BOOL SetFileAttributesByHandle(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO info = {};  // times of zero are left as they are
  info.FileAttributes = attributes;
  return !Faulted() && ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}
DWORD GetFileType(HANDLE file) { return Faulted() ? FILE_TYPE_UNKNOWN : ::GetFileType(file); }
DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size) {
  return Faulted() ? 0 : ::GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED);
}
// The security calls return their error instead of setting it.
DWORD GetSecurityInfo(HANDLE file, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* sd) {
  return Faulted() ? ERROR_IO_DEVICE
                   : ::GetSecurityInfo(file, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       owner, nullptr, dacl, nullptr, sd);
}
DWORD GetNamedSecurityInfoW(LPCWSTR path, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* sd) {
  return Faulted() ? ERROR_IO_DEVICE
                   : ::GetNamedSecurityInfoW(path, SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                             owner, nullptr, dacl, nullptr, sd);
}
BOOL SetKernelObjectSecurity(HANDLE file, SECURITY_DESCRIPTOR* sd) {
  return !Faulted() &&
         ::SetKernelObjectSecurity(
             file, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, sd);
}
// Sets the access list of sd on file as it stands, its inherited entries included; protected
// from the folder's inheritance when sd's is.
BOOL SetAccessListAsIs(HANDLE file, PSECURITY_DESCRIPTOR sd, bool isProtected) {
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : 0);
  return !Faulted() && ::SetKernelObjectSecurity(file, what, sd);
}
BOOL OpenProcessToken(HANDLE* token) {
  return !Faulted() && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token);
}
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, void* out, DWORD size) {
  DWORD needed = 0;
  return !Faulted() && ::GetTokenInformation(token, what, out, size, &needed);
}
HANDLE CreateFileWithSecurity(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                              DWORD flags, SECURITY_ATTRIBUTES* security) {
  return Faulted() ? INVALID_HANDLE_VALUE
                   : ::CreateFileW(path, access, share, security, disposition, flags, nullptr);
}

}  // namespace
}  // namespace cfp::sys

namespace cfp::os {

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

bool CreateFolder(const WideString& path) {
  return sys::CreateDirectoryW(Long(path).c_str()) || Fail();
}

bool FileSize(const WideString& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!sys::GetFileAttributesExW(Long(path).c_str(), &data)) return Fail();
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool RemoveFile(const WideString& path) { return sys::DeleteFileW(Long(path).c_str()) || Fail(); }

bool LastErrorIsNotFound() {
  return t_lastError == ERROR_FILE_NOT_FOUND || t_lastError == ERROR_PATH_NOT_FOUND;
}

bool LastErrorIsAlreadyExists() {
  return t_lastError == ERROR_FILE_EXISTS || t_lastError == ERROR_ALREADY_EXISTS;
}

bool CloseFile(FileHandle file) { return sys::CloseHandle(AsHandle(file)) || Fail(); }

namespace {

// Reads from the current position to the end into one string of the size that GetFileSizeEx
// tells; it grows only when the file grew meanwhile, and a file that shrank ends where its
// bytes end.
bool ReadAll(HANDLE file, std::string& contents) {
  LARGE_INTEGER size;
  if (!sys::GetFileSizeEx(file, &size)) return Fail();
  if (static_cast<uint64_t>(size.QuadPart) > kMaxSettingsFileBytes) {
    t_lastError = ERROR_FILE_TOO_LARGE;
    return false;
  }
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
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
      if (used + n > kMaxSettingsFileBytes) {
        t_lastError = ERROR_FILE_TOO_LARGE;
        return false;
      }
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

namespace {

// Opens a file for reading, sharing it with everybody, and only a file on a disk: a pipe, a
// console or a device is refused.
HANDLE OpenForReading(const WideString& path) {
  HANDLE file = sys::CreateFileW(Long(path).c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail(), file;
  if (sys::GetFileType(file) == FILE_TYPE_DISK) return file;
  sys::CloseHandle(file);
  t_lastError = ERROR_INVALID_FUNCTION;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = ReadAll(file, contents);
  sys::CloseHandle(file);
  return ok;
}

// The lock's handles serve no reads: the settings file is read by its resolved path.
bool ReadLockedFile(const FileLock& lock, std::string& contents) {
  return ReadWholeFile(lock.name, contents);
}

bool LockedFileEquals(const FileLock& lock, const std::string& text, bool& equal) {
  equal = false;
  HANDLE file = OpenForReading(lock.name);
  if (file == INVALID_HANDLE_VALUE) return false;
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

bool LockedFileSize(const FileLock& lock, uint64_t& size) {
  size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!sys::GetFileAttributesExW(Long(lock.name).c_str(), &data))
    return !Fail() && LastErrorIsNotFound();
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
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

// ---- who may use the lock file ----

namespace {

// The rights through which a handle can hold a byte-range lock (any access to the data), and
// those that write the settings file.
const ACCESS_MASK kDataRights = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ |
                                GENERIC_WRITE | GENERIC_ALL;
const ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL;
// What the lock file grants or denies each principal: its opening for reading and writing.
const ACCESS_MASK kLockFileRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE;

// Whether an entry lets its principal open the lock file as the lock needs it.
bool GrantsReadAndWrite(ACCESS_MASK mask) {
  return (mask & GENERIC_ALL) ||
         ((mask & (FILE_READ_DATA | GENERIC_READ)) && (mask & (FILE_WRITE_DATA | GENERIC_WRITE)));
}

// A security descriptor that a security call allocated.
struct SystemDescriptor {
  ~SystemDescriptor() { LocalFree(sd); }
  PSECURITY_DESCRIPTOR sd = nullptr;
};

// The process's user, in memory of its own.
struct ProcessUser {
  bool Read() {
    HANDLE token = nullptr;
    if (!sys::OpenProcessToken(&token)) return Fail();
    const DWORD size = sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE;
    memory.reset(new char[size]);
    const bool ok = sys::GetTokenInformation(token, TokenUser, memory.get(), size) || Fail();
    sys::CloseHandle(token);
    if (ok) sid = reinterpret_cast<TOKEN_USER*>(memory.get())->User.Sid;
    return ok;
  }
  std::unique_ptr<char[]> memory;
  PSID sid = nullptr;
};

// Who may open the lock file: the principals that the settings file's access list lets write
// it, let in, and those that it keeps from writing it, kept out, in the list's order; everyone
// where the file has no list at all. Where the settings file is missing or its list may not be
// read, the process's own user alone. The lock file's owner, who may give itself any access to
// it, is let in as well; it must be let in here or own the settings file.
struct LockFileAccess {
  struct Entry {
    bool allowed;
    PSID principal;
  };
  bool fromSettingsFile = true;
  bool everyone = false;
  std::vector<Entry> entries;
  PSID settingsOwner = nullptr;
  SystemDescriptor settings;  // holds the principals taken from the settings file
  ProcessUser user;           // the process's user, where the lock file needs it
};

bool Lists(const LockFileAccess& access, bool allowed, PSID principal) {
  for (const LockFileAccess::Entry& entry : access.entries)
    if (entry.allowed == allowed && EqualSid(entry.principal, principal)) return true;
  return false;
}

bool MayOwnLockFile(const LockFileAccess& access, PSID owner) {
  return owner != nullptr &&
         (Lists(access, true, owner) ||
          (access.settingsOwner != nullptr && EqualSid(owner, access.settingsOwner)));
}

// The lock file's own security for the given owner: its list, and nothing inherited from the
// folder.
class LockFileSecurity {
 public:
  bool Build(const LockFileAccess& access, PSID owner) {
    std::vector<LockFileAccess::Entry> entries = access.entries;
    if (!Lists(access, true, owner)) entries.push_back({true, owner});
    DWORD size = sizeof(ACL);
    for (const LockFileAccess::Entry& entry : entries)
      size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(entry.principal);
    m_memory.assign(size / sizeof(DWORD) + 1, 0);
    PACL list = reinterpret_cast<PACL>(m_memory.data());
    bool ok = InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) &&
              InitializeAcl(list, size, ACL_REVISION);
    for (const LockFileAccess::Entry& entry : entries)
      ok = ok && (entry.allowed
                      ? AddAccessAllowedAce(list, ACL_REVISION, kLockFileRights, entry.principal)
                      : AddAccessDeniedAce(list, ACL_REVISION, kLockFileRights, entry.principal));
    ok = ok && SetSecurityDescriptorDacl(&m_sd, TRUE, access.everyone ? nullptr : list, FALSE) &&
         SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    return ok || Fail();
  }
  SECURITY_DESCRIPTOR* Descriptor() { return &m_sd; }

 private:
  std::vector<DWORD> m_memory;
  SECURITY_DESCRIPTOR m_sd;
};

// The entries of an access list that apply to the object itself, and not only to what a folder
// passes on to new files. A denying entry has the layout of an allowing one.
template <typename Visit>
bool ForEachEntry(PACL list, Visit visit) {
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(list, i, &entry)) return Fail();
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if (!(header->AceFlags & INHERIT_ONLY_ACE))
      visit(header->AceType, static_cast<ACCESS_ALLOWED_ACE*>(entry));
  }
  return true;
}

PSID PrincipalOf(ACCESS_ALLOWED_ACE* entry) { return &entry->SidStart; }

bool ReadLockFileAccess(const WideString& settings, LockFileAccess& access) {
  PACL list = nullptr;
  const DWORD error = sys::GetNamedSecurityInfoW(settings.c_str(), &access.settingsOwner, &list,
                                                 &access.settings.sd);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) {
    access.fromSettingsFile = false;
    access.settingsOwner = nullptr;
    if (!access.user.Read()) return false;
    access.entries.push_back({true, access.user.sid});
    return true;
  }
  if (error != ERROR_SUCCESS) {
    t_lastError = error;
    return false;
  }
  if (list == nullptr) {
    access.everyone = true;
    return true;
  }
  return ForEachEntry(list, [&access](BYTE type, ACCESS_ALLOWED_ACE* entry) {
    if ((type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE) &&
        (entry->Mask & kWriteRights))
      access.entries.push_back({type == ACCESS_ALLOWED_ACE_TYPE, PrincipalOf(entry)});
  });
}

// Makes the lock file exclusively, never through a link, with its own security.
HANDLE MakeLockFile(const WideString& name, LockFileAccess& access) {
  LockFileSecurity security;
  if ((access.user.sid == nullptr && !access.user.Read()) ||
      !security.Build(access, access.user.sid))
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), security.Descriptor(), FALSE};
  HANDLE file = sys::CreateFileWithSecurity(
      name.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, kShareAll, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, &attributes);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return file;
  }
  // The list once more through the handle, as it is: where files carry POSIX modes (wine), the
  // creation narrows them by the process's mask, and others who may write would find the lock
  // file shut.
  if (sys::SetKernelObjectSecurity(file, security.Descriptor())) return file;
  Fail();
  sys::CloseHandle(file);
  RemoveKeepingError(name);
  return INVALID_HANDLE_VALUE;
}

// Whether an open lock file may stand for the settings file's lock: a regular file whose owner
// may own it, whose list lets in exactly whom access lets in (and its owner), each for reading
// and writing, and keeps out everyone access keeps out; while there is no settings file to
// follow, one owned by this process's user. A regular file whose list does not follow the
// settings file's is told apart, since its owner may mend it. False, with the error kept, when
// that cannot be told.
enum class Trust { Trusted, ListDiffers, Untrusted };
bool TrustOf(HANDLE file, const LockFileAccess& access, Trust& trust, SystemDescriptor& held,
             PSID& owner) {
  trust = Trust::Untrusted;
  BY_HANDLE_FILE_INFORMATION info;
  if (!IdentityOf(file, info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  PACL list = nullptr;
  LocalFree(held.sd);
  held.sd = nullptr;
  const DWORD error = sys::GetSecurityInfo(file, &owner, &list, &held.sd);
  if (error != ERROR_SUCCESS) {
    t_lastError = error;
    return false;
  }
  const bool owned = MayOwnLockFile(access, owner);
  if (access.everyone || (!access.fromSettingsFile && owned)) {
    trust = Trust::Trusted;
    return true;
  }
  if (!access.fromSettingsFile || !owned) return true;
  trust = Trust::ListDiffers;
  if (list == nullptr) return true;
  bool others = false;
  std::vector<LockFileAccess::Entry> found;
  if (!ForEachEntry(list, [&](BYTE type, ACCESS_ALLOWED_ACE* entry) {
        const PSID principal = PrincipalOf(entry);
        if (type == ACCESS_DENIED_ACE_TYPE) {
          found.push_back({false, principal});
        } else if (type != ACCESS_ALLOWED_ACE_TYPE) {
          others = true;
        } else if (entry->Mask & kDataRights) {
          if (GrantsReadAndWrite(entry->Mask)) found.push_back({true, principal});
          others = others || (!Lists(access, true, principal) && !EqualSid(principal, owner));
        }
      }))
    return false;
  if (others) return true;
  for (const LockFileAccess::Entry& wanted : access.entries) {
    bool listed = false;
    for (const LockFileAccess::Entry& entry : found)
      listed = listed ||
               (entry.allowed == wanted.allowed && EqualSid(entry.principal, wanted.principal));
    if (!listed) return true;
  }
  trust = Trust::Trusted;
  return true;
}

// Gives the lock file at name the security that the settings file's list calls for, as its
// owner may. False, with the error kept, when this process may not or a call fails.
bool FollowSettingsFile(const WideString& name, const LockFileAccess& access, PSID owner) {
  LockFileSecurity security;
  if (!security.Build(access, owner)) return false;
  HANDLE file = sys::CreateFileW(name.c_str(), WRITE_DAC, kShareAll, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  const bool ok = sys::SetKernelObjectSecurity(file, security.Descriptor()) || Fail();
  sys::CloseHandle(file);
  return ok;
}

// Errors that say no lock file may be used here: none stands and none may be made, or this
// process may not open it.
bool MeansNoLockFile(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED ||
         error == ERROR_SHARING_VIOLATION || error == ERROR_WRITE_PROTECT;
}

enum class LockFileState { Opened, NoneUsable, Failed };

// Opens the lock file beside the settings file for reading and writing, never through a link,
// making it when allowed. NoneUsable when none stands or may be made, opened or trusted.
LockFileState OpenLockFile(const WideString& target, bool makeLockFile, HANDLE& file) {
  const WideString name = Long(target + L".lock");
  const WideString settings = Long(target);
  const auto openExisting = [&name] {
    HANDLE opened =
        sys::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (opened == INVALID_HANDLE_VALUE) Fail();
    return opened;
  };
  LockFileAccess access;
  file = openExisting();
  const bool make =
      file == INVALID_HANDLE_VALUE && t_lastError == ERROR_FILE_NOT_FOUND && makeLockFile;
  if (make) {
    if (!ReadLockFileAccess(settings, access)) return LockFileState::Failed;
    file = MakeLockFile(name, access);
    if (file != INVALID_HANDLE_VALUE) return LockFileState::Opened;
    // Made by another process meanwhile: that one is opened.
    if (t_lastError == ERROR_FILE_EXISTS) file = openExisting();
  }
  if (file == INVALID_HANDLE_VALUE)
    return MeansNoLockFile(t_lastError) ? LockFileState::NoneUsable : LockFileState::Failed;
  Trust trust = Trust::Untrusted;
  SystemDescriptor held;
  PSID owner = nullptr;
  bool told =
      (make || ReadLockFileAccess(settings, access)) && TrustOf(file, access, trust, held, owner);
  if (told && trust == Trust::ListDiffers) {
    // A lock file of an older kind, or one that no longer follows the settings file's list:
    // mended by its owner, used by no one until then.
    if (FollowSettingsFile(name, access, owner))
      told = TrustOf(file, access, trust, held, owner);
    else
      told = MeansNoLockFile(t_lastError);
  }
  if (told && trust == Trust::Trusted) return LockFileState::Opened;
  const uint32_t error = t_lastError;
  sys::CloseHandle(file);
  t_lastError = error;
  return told ? LockFileState::NoneUsable : LockFileState::Failed;
}

}  // namespace

LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock) {
  lock = FileLock();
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
  lock.name = Long(target);
  HANDLE file = INVALID_HANDLE_VALUE;
  switch (OpenLockFile(target, makeLockFile, file)) {
    case LockFileState::Failed: return LockResult::Failed;
    // No lock file may be used here: the settings file's own lock; a missing settings file then
    // has nothing to lock.
    case LockFileState::NoneUsable:
      return attributes == INVALID_FILE_ATTRIBUTES
                 ? LockResult::Locked
                 : LockSettingsFileItself(Long(target), deadline, lock);
    case LockFileState::Opened: break;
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

// ---- the steps of a save ----

namespace {

bool IsNoAccess(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Virus scanners and sync clients hold a freshly written file for a moment; a rename that
// meets them is tried again for some tens of milliseconds.
bool MoveOver(const WideString& from, const WideString& to, DWORD flags) {
  for (int attempt = 0;; ++attempt) {
    if (sys::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return true;
    if (attempt == 5 || !IsNoAccess(GetLastError())) return Fail();
    Sleep(10);
  }
}

bool WriteAllAt(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start = {};
  return (sys::SetFilePointerEx(file, start) || Fail()) && WriteAll(file, bytes) &&
         (sys::SetEndOfFile(file) || Fail()) && (sys::FlushFileBuffers(file) || Fail());
}

WideString BesideName(const FileLock& lock, const WideString& suffix) {
  return Long(lock.name + suffix);
}

}  // namespace

bool ReadFacts(const FileLock& lock, LockedFileFacts& facts) {
  facts = LockedFileFacts{false, false, false, true};
  const DWORD attributes = sys::GetFileAttributesW(lock.name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return !Fail() && LastErrorIsNotFound();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    t_lastError = ERROR_ACCESS_DENIED;
    return false;
  }
  facts.exists = true;
  facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.mayWrite = !facts.readOnly;
  HANDLE file =
      sys::CreateFileW(lock.name.c_str(), 0, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = IdentityOf(file, info);
  sys::CloseHandle(file);
  facts.oneName = ok && info.nNumberOfLinks <= 1;
  return ok;
}

bool MakeWritable(FileLock& lock) {
  return sys::SetFileAttributesW(lock.name.c_str(), FILE_ATTRIBUTE_NORMAL) || Fail();
}

namespace {

// Gives file the settings file's access list, so that a save neither widens nor narrows who may
// open the settings file.
bool TakeAccessList(const FileLock& lock, HANDLE file) {
  SystemDescriptor held;
  PSID owner = nullptr;
  PACL list = nullptr;
  const DWORD error = sys::GetNamedSecurityInfoW(lock.name.c_str(), &owner, &list, &held.sd);
  if (error != ERROR_SUCCESS) {
    t_lastError = error;
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(held.sd, &control, &revision)) return Fail();
  return sys::SetAccessListAsIs(file, held.sd, (control & SE_DACL_PROTECTED) != 0) || Fail();
}

}  // namespace

StepResult CreateBeside(const FileLock& lock, const WideString& suffix, bool likeFile,
                        FileHandle& file) {
  const bool keepList =
      likeFile && sys::GetFileAttributesW(lock.name.c_str()) != INVALID_FILE_ATTRIBUTES;
  HANDLE created =
      sys::CreateFileW(BesideName(lock, suffix).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
                       0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  file = reinterpret_cast<FileHandle>(created);
  if (created == INVALID_HANDLE_VALUE) {
    Fail();
    return t_lastError == ERROR_ACCESS_DENIED ? StepResult::NotAtomic : StepResult::Failed;
  }
  // A list that cannot be kept leaves the new file with the folder's.
  return !keepList || TakeAccessList(lock, created) ? StepResult::Done : StepResult::NotAtomic;
}

bool RemoveBeside(const FileLock& lock, const WideString& suffix) {
  return sys::DeleteFileW(BesideName(lock, suffix).c_str()) || !Fail() || LastErrorIsNotFound();
}

// The locked file's attributes (hidden, system, archive) carry over to the new one; writing set
// the archive mark, so they are given once the bytes are written.
bool WriteNewFile(const FileLock& lock, FileHandle file, const std::string& bytes, bool likeFile) {
  HANDLE handle = AsHandle(file);
  if (!WriteAll(handle, bytes) || !(sys::FlushFileBuffers(handle) || Fail())) return false;
  const DWORD attributes =
      likeFile ? sys::GetFileAttributesW(lock.name.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept == FILE_ATTRIBUTE_ARCHIVE) return true;  // what the write gave it
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  return sys::SetFileAttributesByHandle(handle, kept) || Fail();
}

StepResult RenameOver(FileLock& lock, const WideString& suffix, FileHandle file) {
  if (!sys::CloseHandle(AsHandle(file))) return Fail(), StepResult::Failed;
  if (MoveOver(BesideName(lock, suffix), Long(lock.name), MOVEFILE_REPLACE_EXISTING))
    return StepResult::Done;
  // Open elsewhere without delete sharing: the file is written in place instead.
  return IsNoAccess(t_lastError) ? StepResult::NotAtomic : StepResult::Failed;
}

bool LinkIntoPlace(FileLock& lock, const WideString& suffix, FileHandle file) {
  if (!sys::CloseHandle(AsHandle(file))) return Fail();
  return MoveOver(BesideName(lock, suffix), Long(lock.name), 0);
}

// A rename with MOVEFILE_WRITE_THROUGH is flushed when it returns.
void FlushFolder(const FileLock&) {}

FileHandle OpenForWriting(const FileLock& lock) {
  HANDLE file =
      sys::CreateFileW(Long(lock.name).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) Fail();
  return reinterpret_cast<FileHandle>(file);
}

bool ReadFromStart(FileHandle file, std::string& contents) {
  LARGE_INTEGER start = {};
  return (sys::SetFilePointerEx(AsHandle(file), start) || Fail()) &&
         ReadAll(AsHandle(file), contents);
}

bool WriteFromStart(FileHandle file, const std::string& bytes) {
  return WriteAllAt(AsHandle(file), bytes);
}

bool FailAccessDenied() {
  t_lastError = ERROR_ACCESS_DENIED;
  return false;
}

void RestoreLastError(uint32_t error) { t_lastError = error; }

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

BOOL SetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
  return !sys::Faulted() && ::SetFileInformationByHandle(file, FileBasicInfo, info, sizeof *info);
}

// Two ticks of the system clock at its default rate (15.625 ms), in 100-nanosecond units.
const int64_t kFileTimeGranularity = 312500;

}  // namespace

// Set through the handle that wrote the file, which then gives it no time of its own on close.
int64_t BackdateLastWrite(FileHandle file) {
  FILE_BASIC_INFO basic;
  if (!GetFileBasicInfo(AsHandle(file), &basic)) return 0;
  const int64_t written = basic.LastWriteTime.QuadPart - 1;
  FILE_BASIC_INFO changed = {};  // zeros leave the other times and the attributes as they are
  changed.LastWriteTime.QuadPart = written;
  return SetFileBasicInfo(AsHandle(file), &changed) ? written : 0;
}

bool IdentifyByClock(const FileLock& lock, FileIdentity& identity) {
  // The moment is taken before the file is looked at, so that every write after the look
  // gets a time past it less a tick.
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  HANDLE file = sys::CreateFileW(Long(lock.name).c_str(), FILE_READ_ATTRIBUTES,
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

}  // namespace cfp::os
