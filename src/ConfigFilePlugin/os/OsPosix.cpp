// The OS layer on Linux: POSIX calls, UTF-8 file names.
#include "os/Os.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include "os/OsFaults.h"
#include "os/PieceComparison.h"
#include "os/Utf8.h"

// The system calls of the file functions, each of which a test can make fail (os::InjectFault).
namespace sys {
namespace {

bool Faulted() {
  if (!os::TakeInjectedFault()) return false;
  errno = EIO;
  return true;
}

int Open(const char* path, int flags, mode_t mode = 0) {
  return Faulted() ? -1 : open(path, flags, mode);
}
ssize_t Read(int fd, void* buffer, size_t size) { return Faulted() ? -1 : read(fd, buffer, size); }
ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) {
  return Faulted() ? -1 : pread(fd, buffer, size, offset);
}
ssize_t Write(int fd, const void* data, size_t size) {
  return Faulted() ? -1 : write(fd, data, size);
}
int Fsync(int fd) { return Faulted() ? -1 : fsync(fd); }
int Close(int fd) {
  if (!Faulted()) return close(fd);
  close(fd);  // a failed close still releases the descriptor
  return -1;
}
off_t Lseek(int fd, off_t offset, int whence) { return Faulted() ? -1 : lseek(fd, offset, whence); }
int Ftruncate(int fd, off_t size) { return Faulted() ? -1 : ftruncate(fd, size); }
int Flock(int fd, int operation) { return Faulted() ? -1 : flock(fd, operation); }
int Fcntl(int fd, int command, struct flock* range) {
  return Faulted() ? -1 : fcntl(fd, command, range);
}
int Stat(const char* path, struct stat* st) { return Faulted() ? -1 : stat(path, st); }
int Lstat(const char* path, struct stat* st) { return Faulted() ? -1 : lstat(path, st); }
int Fstat(int fd, struct stat* st) { return Faulted() ? -1 : fstat(fd, st); }
int Chmod(const char* path, mode_t mode) { return Faulted() ? -1 : chmod(path, mode); }
int Fchmod(int fd, mode_t mode) { return Faulted() ? -1 : fchmod(fd, mode); }
int Fchown(int fd, uid_t uid, gid_t gid) { return Faulted() ? -1 : fchown(fd, uid, gid); }
int Mkdir(const char* path, mode_t mode) { return Faulted() ? -1 : mkdir(path, mode); }
int Unlink(const char* path) { return Faulted() ? -1 : unlink(path); }
int Rename(const char* from, const char* to) { return Faulted() ? -1 : rename(from, to); }
int Faccessat(int dirfd, const char* path, int mode, int flags) {
  return Faulted() ? -1 : faccessat(dirfd, path, mode, flags);
}
char* Realpath(const char* path) { return Faulted() ? nullptr : realpath(path, nullptr); }

}  // namespace
}  // namespace sys

namespace os {

const WideChar kPathSeparator = u'/';
const FileHandle kInvalidFile = -1;

namespace {

thread_local uint32_t t_lastError = 0;

bool Fail() {
  t_lastError = static_cast<uint32_t>(errno);
  return false;
}

bool FailWith(int error) {
  errno = error;
  return Fail();
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

const char32_t kReplacement = 0xFFFD;

// File names: UTF-8 where they are, and every other byte b as the lone surrogate U+DC00 + b
// (0x80 <= b), so that any name survives the way to UTF-16 and back.
const char16_t kEscapeBase = 0xDC00;

// Collects units into the caller's buffer, counting those that do not fit.
template <typename Unit>
struct Sink {
  Unit* out;
  size_t capacity;
  size_t length;
  void Put(Unit unit) {
    if (length < capacity) out[length] = unit;
    ++length;
  }
  // The ASCII units at the start of from, up to end, in one run (a loop the compiler widens);
  // returns how many there were.
  template <typename From>
  size_t PutAsciiRun(const From* from, const From* end) {
    size_t run = 0;
    while (from + run != end && from[run] < 0x80) ++run;
    const size_t room = length < capacity ? capacity - length : 0;
    const size_t fits = run < room ? run : room;
    for (size_t i = 0; i < fits; ++i) out[length + i] = static_cast<Unit>(from[i]);
    length += run;
    return run;
  }
};

// UTF-8 to UTF-16. A malformed sequence becomes one U+FFFD, taking with it the continuation
// bytes that follow a lead byte; with escapes, each of its bytes becomes its escape instead.
void Utf8ToUtf16Into(const char* text, size_t size, bool escapes, Sink<WideChar>& sink) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  while (p != end) {
    p += sink.PutAsciiRun(p, end);  // most of any settings text
    if (p == end) break;
    char32_t point = 0;
    size_t used = DecodeUtf8(p, static_cast<size_t>(end - p), point);
    if (used == 0 && escapes) {
      point = kEscapeBase + *p;
      used = 1;
    } else if (used == 0) {
      point = kReplacement;
      used = 1;
      if (!IsContinuation(*p) && *p < 0xF8)
        while (p + used != end && IsContinuation(p[used])) ++used;
    }
    if (point >= 0x10000) {
      sink.Put(static_cast<WideChar>(0xD7C0 + (point >> 10)));
      sink.Put(static_cast<WideChar>(0xDC00 + (point & 0x3FF)));
    } else {
      sink.Put(static_cast<WideChar>(point));
    }
    p += used;
  }
}

void PutUtf8(char32_t point, Sink<char>& sink) {
  char bytes[4];
  const size_t length = EncodeUtf8(point, bytes);
  for (size_t i = 0; i < length; ++i) sink.Put(bytes[i]);
}

// UTF-16 to UTF-8 with every unpaired surrogate replaced by U+FFFD, as Windows does; with
// escapes, an unpaired U+DC80-U+DCFF becomes the byte it stands for.
void Utf16ToUtf8Into(const WideChar* text, size_t size, bool escapes, Sink<char>& sink) {
  for (size_t i = 0; i < size; ++i) {
    i += sink.PutAsciiRun(text + i, text + size);  // most of any name
    if (i == size) break;
    const char16_t unit = text[i];
    if (IsLeadSurrogate(unit) && i + 1 < size && IsTrailSurrogate(text[i + 1])) {
      PutUtf8(CombineSurrogates(unit, text[i + 1]), sink);
      ++i;
    } else if (escapes && unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      sink.Put(static_cast<char>(unit - kEscapeBase));
    } else {
      PutUtf8(IsLeadSurrogate(unit) || IsTrailSurrogate(unit) ? kReplacement : unit, sink);
    }
  }
}

// The allocating forms: the length first, then the units into a string of exactly that size.
WideString Utf8ToWideString(const char* text, bool escapes) {
  const size_t size = std::char_traits<char>::length(text);
  Sink<WideChar> count = {nullptr, 0, 0};
  Utf8ToUtf16Into(text, size, escapes, count);
  WideString out(count.length, WideChar());
  Sink<WideChar> sink = {&out[0], out.size(), 0};
  Utf8ToUtf16Into(text, size, escapes, sink);
  return out;
}

std::string WideToUtf8String(const WideChar* text, bool escapes) {
  const size_t size = std::char_traits<WideChar>::length(text);
  Sink<char> count = {nullptr, 0, 0};
  Utf16ToUtf8Into(text, size, escapes, count);
  std::string out(count.length, '\0');
  Sink<char> sink = {&out[0], out.size(), 0};
  Utf16ToUtf8Into(text, size, escapes, sink);
  return out;
}

std::string NativePath(const WideString& path) { return WideToUtf8String(path.c_str(), true); }

}  // namespace

uint32_t LastError() { return t_lastError; }

// On Linux, file names are bytes that by convention hold UTF-8, so code page 0 (the encoding
// of file names) is UTF-8 with the escapes above, and code page 65001 is UTF-8.
bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out) {
  out.clear();
  if (text == nullptr || (codePage != 0 && codePage != 65001)) return FailWith(EINVAL);
  out = Utf8ToWideString(text, codePage == 0);
  return true;
}

bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out) {
  out.clear();
  if (text == nullptr || (codePage != 0 && codePage != 65001)) return FailWith(EINVAL);
  out = WideToUtf8String(text, codePage == 0);
  return true;
}

bool Utf16ToUtf8(const WideChar* text, size_t size, char* out, size_t capacity, size_t& length) {
  Sink<char> sink = {out, capacity, 0};
  Utf16ToUtf8Into(text, size, false, sink);
  length = sink.length;
  return length <= capacity;
}

bool Utf8ToUtf16(const char* text, size_t size, WideChar* out, size_t capacity, size_t& length) {
  Sink<WideChar> sink = {out, capacity, 0};
  Utf8ToUtf16Into(text, size, false, sink);
  length = sink.length;
  return length <= capacity;
}

bool ExecutablePath(WideString& path) {
  path.clear();
  std::string target(PATH_MAX, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", &target[0], target.size());
    if (n < 0) return Fail();
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  return MultiByteToUtf16(target.c_str(), 0, path);
}

// ---- mutex ----

MutexHandle CreateMutexObject() {
  if (TakeInjectedMutexFault()) {
    t_lastError = ENOMEM;
    return nullptr;
  }
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return nullptr;
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_t* mutex = new (std::nothrow) pthread_mutex_t;
  int rc = mutex == nullptr ? ENOMEM : pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    delete mutex;
    t_lastError = static_cast<uint32_t>(rc);
    return nullptr;
  }
  return mutex;
}

void LockMutex(MutexHandle mutex) {
  pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
  // A mutex whose owner ended while holding it is handed over in a usable state.
  if (pthread_mutex_lock(m) == EOWNERDEAD) pthread_mutex_consistent(m);
}

void UnlockMutex(MutexHandle mutex) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex)); }

void CloseMutex(MutexHandle mutex) {
  pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
  pthread_mutex_destroy(m);
  delete m;
}

// ---- files ----

bool PathExists(const WideString& path) {
  struct stat st;
  return sys::Stat(NativePath(path).c_str(), &st) == 0 || Fail();
}

bool CreateFolder(const WideString& path) {
  return sys::Mkdir(NativePath(path).c_str(), 0777) == 0 || Fail();
}

bool FileSize(const WideString& path, uint64_t& size) {
  struct stat st;
  if (sys::Stat(NativePath(path).c_str(), &st) != 0) return Fail();
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool ResetAttributes(const WideString& path) {
  const std::string name = NativePath(path);
  struct stat st;
  if (sys::Stat(name.c_str(), &st) != 0) return Fail();
  if (st.st_mode & S_IWUSR) return true;
  return sys::Chmod(name.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 || Fail();
}

bool RemoveFile(const WideString& path) {
  return sys::Unlink(NativePath(path).c_str()) == 0 || Fail();
}

bool LastErrorIsNotFound() { return t_lastError == ENOENT || t_lastError == ENOTDIR; }

bool LastErrorIsAlreadyExists() { return t_lastError == EEXIST; }

FileHandle OpenExclusive(const WideString& path) {
  const int fd = sys::Open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail();
  return fd;
}

bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead) {
  bytesRead = 0;
  ssize_t n;
  do {
    n = sys::Read(static_cast<int>(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  bytesRead = static_cast<uint32_t>(n);
  return true;
}

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = sys::Write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? FailWith(EIO) : Fail();
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads from the current offset to the end into one string of the size that fstat tells; it
// grows only when the file grew meanwhile, and a file that shrank ends where its bytes end.
bool ReadAll(int fd, std::string& contents) {
  struct stat st;
  const bool sized = sys::Fstat(fd, &st) == 0 && st.st_size > 0;
  std::string data(sized ? static_cast<size_t>(st.st_size) : 0, '\0');
  size_t used = 0;
  for (;;) {
    // A full string reads into a small buffer, since the end of a file is a read of nothing.
    char more[4096];
    const bool full = used == data.size();
    const ssize_t n =
        full ? sys::Read(fd, more, sizeof more) : sys::Read(fd, &data[used], data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    if (n == 0) break;
    if (full) {
      data.append(more, static_cast<size_t>(n));
      data.resize(data.capacity());
    }
    used += static_cast<size_t>(n);
  }
  data.resize(used);
  contents.swap(data);
  return true;
}

}  // namespace

bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten) {
  bytesWritten = 0;
  if (!WriteAll(static_cast<int>(file), static_cast<const char*>(data), size)) return false;
  bytesWritten = size;
  return true;
}

bool CloseFile(FileHandle file) { return sys::Close(static_cast<int>(file)) == 0 || Fail(); }

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  const int fd = sys::Open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail();
  const bool ok = ReadAll(fd, contents);
  sys::Close(fd);
  return ok;
}

// ---- the settings-file lock ----

namespace {

// The file that path names, with symbolic links followed so that a link stays a link, and
// whether it exists, with its metadata in st. Only a link costs more than one lstat.
bool FindTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  target = path;
  exists = sys::Lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // A dangling link (ENOENT here) names a file outside our control.
    char* real = sys::Realpath(path.c_str());
    if (real == nullptr) return Fail();
    target = real;
    free(real);
    exists = sys::Stat(target.c_str(), &st) == 0;
  }
  // Nothing is guessed about a file we cannot see.
  return exists || errno == ENOENT || Fail();
}

// The lock file grants read and write to each class that may write the settings file, and
// nothing else; with no settings file yet, to its maker alone.
mode_t LockFileMode(const struct stat* settings) {
  if (settings == nullptr) return S_IRUSR | S_IWUSR;
  mode_t mode = 0;
  if (settings->st_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
  if (settings->st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  if (settings->st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// Makes a lock file exclusively, with the settings file's owner and group. One that cannot
// have that owner is removed again, so that it never locks out the settings file's owner; one
// that cannot have its group grants the group nothing.
int MakeLockFile(const std::string& name, const struct stat* settings) {
  const int fd = sys::Open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  mode_t mode = LockFileMode(settings);
  bool owned = true;
  if (settings != nullptr && sys::Fchown(fd, settings->st_uid, settings->st_gid) != 0) {
    owned = geteuid() == settings->st_uid;
    mode &= ~S_IRWXG;
  }
  if (owned && sys::Fchmod(fd, mode) == 0) return fd;
  const int error = errno;
  sys::Unlink(name.c_str());
  sys::Close(fd);
  errno = error;
  return -1;
}

// Whether the open lock file may stand for the settings file's lock: a regular file of the
// settings file's owner (of this process while there is none) that grants no one more than
// LockFileMode, and nothing to a group that is not the settings file's. Its owner brings it to
// exactly that, so that it follows the settings file's mode.
bool IsTrustedLockFile(int fd, const struct stat& lock, const struct stat* settings) {
  const uid_t owner = settings != nullptr ? settings->st_uid : geteuid();
  mode_t wanted = LockFileMode(settings);
  if (settings != nullptr && lock.st_gid != settings->st_gid) wanted &= ~S_IRWXG;
  if (!S_ISREG(lock.st_mode) || lock.st_uid != owner) return false;
  if ((lock.st_mode & 07777) == wanted) return true;
  return lock.st_uid == geteuid() && sys::Fchmod(fd, wanted) == 0;
}

bool WaitedTooLong(std::chrono::steady_clock::time_point deadline) {
  if (std::chrono::steady_clock::now() < deadline) return false;
  FailWith(ETIMEDOUT);
  return true;
}

// Takes a lock by try until the deadline: attempt returns 0 when it has the lock, or the error.
template <typename Attempt>
LockResult TakeBy(Attempt attempt, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const int error = attempt();
    if (error == 0) return LockResult::Locked;
    if (error != EWOULDBLOCK && error != EAGAIN && error != EACCES && error != EINTR) {
      FailWith(error);
      return LockResult::Failed;
    }
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A lock on the whole of the file behind fd, of the open file description (so that two
// descriptors of one process exclude each other too); 0 or the error.
int TryRangeLock(int fd, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return sys::Fcntl(fd, F_OFD_SETLK, &range) == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Keeps the error of the call that failed.
LockResult FailedLock() {
  Fail();
  return LockResult::Failed;
}

void CloseIfOpen(FileHandle& fd) {
  if (fd != kInvalidFile) sys::Close(static_cast<int>(fd));
  fd = kInvalidFile;
}

// Errors that say no lock file may be used here: none stands and none may be made, it is a
// link or a folder, or this process may not open it. Any other failure fails the lock.
bool MeansNoLockFile(int error) {
  return error == ENOENT || error == EACCES || error == EPERM || error == EROFS || error == ELOOP ||
         error == EISDIR;
}

// Opens the lock file beside target, making it when allowed; -1 with errno when there is none
// to open.
int OpenLockFile(const std::string& name, const struct stat* settings, bool makeLockFile,
                 std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const int fd = sys::Open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT || !makeLockFile) return fd;
    const int made = MakeLockFile(name, settings);
    // Made by another process meanwhile: that one is opened.
    if (made >= 0 || errno != EEXIST || WaitedTooLong(deadline)) return made;
  }
}

// The lock through the lock file: flock on it, then the read lock on the settings file, which
// waits only for a holder of the form on the settings file itself. No result: no lock file may
// be used here, and nothing is held.
std::optional<LockResult> LockThroughLockFile(const std::string& target,
                                              const struct stat* settings, bool makeLockFile,
                                              std::chrono::steady_clock::time_point deadline,
                                              FileLock& lock) {
  const std::string name = target + ".lock";
  const auto fail = [&lock](LockResult result) {
    UnlockSettingsFile(lock);
    return result;
  };
  for (;;) {
    const int fd = OpenLockFile(name, settings, makeLockFile, deadline);
    if (fd < 0 && MeansNoLockFile(errno)) return std::nullopt;
    if (fd < 0) return FailedLock();
    lock.lockFile = fd;
    const LockResult result =
        TakeBy([fd] { return sys::Flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }, deadline);
    if (result != LockResult::Locked) return fail(result);
    struct stat held, current;
    if (sys::Fstat(fd, &held) != 0) return fail(FailedLock());
    // A lock file removed while we waited locks nothing any more: take the one now there.
    if (sys::Lstat(name.c_str(), &current) == 0 && SameFile(held, current)) {
      if (IsTrustedLockFile(fd, held, settings)) break;
      UnlockSettingsFile(lock);
      return std::nullopt;
    }
    CloseIfOpen(lock.lockFile);
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
  }
  const int fd = sys::Open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return LockResult::Locked;  // nothing to read; the save makes it
  if (fd < 0) return fail(FailedLock());
  lock.settingsFile = fd;
  const LockResult result = TakeBy([fd] { return TryRangeLock(fd, F_RDLCK); }, deadline);
  return result == LockResult::Locked ? result : fail(result);
}

// The lock on the settings file itself, for those who can use no lock file: a write lock, taken
// again on the file now at the path when a save replaced the one it waited for.
LockResult LockSettingsFileItself(const std::string& target,
                                  std::chrono::steady_clock::time_point deadline, FileLock& lock) {
  for (;;) {
    const int fd = sys::Open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FailedLock();
    lock.settingsFile = fd;
    const LockResult result = TakeBy([fd] { return TryRangeLock(fd, F_WRLCK); }, deadline);
    if (result != LockResult::Locked) {
      CloseIfOpen(lock.settingsFile);
      return result;
    }
    struct stat held, current;
    if (sys::Fstat(fd, &held) != 0 || sys::Stat(target.c_str(), &current) != 0) {
      const LockResult failed = FailedLock();
      CloseIfOpen(lock.settingsFile);
      return failed;
    }
    if (SameFile(held, current)) return LockResult::Locked;
    CloseIfOpen(lock.settingsFile);
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
  }
}

}  // namespace

LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock) {
  lock.lockFile = lock.settingsFile = kInvalidFile;
  if (path.empty()) {
    FailWith(ENOENT);
    return LockResult::Failed;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettingsLockWaitMs);
  std::string target;
  bool exists;
  struct stat settings;
  if (!FindTarget(NativePath(path), target, exists, settings)) return LockResult::Failed;
  const std::optional<LockResult> result =
      LockThroughLockFile(target, exists ? &settings : nullptr, makeLockFile, deadline, lock);
  return result ? *result : LockSettingsFileItself(target, deadline, lock);
}

void UnlockSettingsFile(FileLock& lock) {
  // Closing releases the locks.
  CloseIfOpen(lock.settingsFile);
  CloseIfOpen(lock.lockFile);
}

bool ReadLockedFile(const FileLock& lock, const WideString& path, std::string& contents) {
  contents.clear();
  if (lock.settingsFile == kInvalidFile) return ReadWholeFile(path, contents);
  return ReadAll(static_cast<int>(lock.settingsFile), contents);
}

namespace {

// Compares the file with text from its start, a piece at a time, by offset.
bool EqualsText(int fd, const std::string& text, bool& equal) {
  equal = false;
  struct stat st;
  if (sys::Fstat(fd, &st) != 0) return Fail();
  if (static_cast<uint64_t>(st.st_size) != text.size()) return true;
  off_t at = 0;
  return ReadsEqual(
      text,
      [fd, &at](char* buffer, size_t size) -> long long {
        for (;;) {
          const ssize_t n = sys::Pread(fd, buffer, size, at);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) Fail();
          if (n > 0) at += n;
          return n;
        }
      },
      equal);
}

}  // namespace

bool LockedFileEquals(const FileLock& lock, const WideString& path, const std::string& text,
                      bool& equal) {
  const bool held = lock.settingsFile != kInvalidFile;
  const int fd = held ? static_cast<int>(lock.settingsFile)
                      : sys::Open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail();
  const bool ok = EqualsText(fd, text, equal);
  if (!held) sys::Close(fd);
  return ok;
}

// ---- saving ----

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int fd = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sys::Fsync(fd);
  sys::Close(fd);
}

// Gives a new file the owner, group and mode of like. False, with EPERM as the error, when
// the owner or group cannot be kept. The owner of a file may always give it the owner and group
// it has, so the chown is tried first and fstat asked only when it is refused.
bool TakeOwnerAndMode(int fd, const struct stat& like) {
  if (sys::Fchown(fd, like.st_uid, like.st_gid) != 0) {
    const int error = errno;
    struct stat own;
    if (sys::Fstat(fd, &own) != 0) return Fail();
    if (own.st_uid != like.st_uid || own.st_gid != like.st_gid) return FailWith(error);
  }
  return sys::Fchmod(fd, like.st_mode & 07777) == 0 || Fail();
}

// Opens a new file exclusively, never through a link: when like is given, with only the
// owner's access until it has like's owner and mode.
int CreateExclusive(const std::string& name, const struct stat* like) {
  const int fd = sys::Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           like != nullptr ? 0600 : 0666);
  if (fd < 0) Fail();
  return fd;
}

// Writes, flushes and closes; the descriptor is closed in every case.
bool WriteFlushClose(int fd, const std::string& bytes) {
  const bool ok = WriteAll(fd, bytes.data(), bytes.size()) && (sys::Fsync(fd) == 0 || Fail());
  if (!ok) {
    sys::Close(fd);
    return false;
  }
  return sys::Close(fd) == 0 || Fail();
}

// Removes a file on a failure path, keeping the error that caused the failure.
void RemoveKeepingError(const std::string& name) {
  const uint32_t error = t_lastError;
  sys::Unlink(name.c_str());
  t_lastError = error;
}

bool IsNoPermission(uint32_t error) { return error == EACCES || error == EPERM; }

enum class Outcome { Done, Failed, NotAtomic };

// Writes the bytes to "<dest>.tmp", with like's owner and mode, and renames it over dest.
// NotAtomic when the folder may not be written or like's owner cannot be kept.
Outcome WriteAndRename(const std::string& dest, const std::string& bytes, const struct stat* like) {
  const std::string temp = dest + ".tmp";
  // Made before the rename: nothing that can fail runs once the new contents are in place.
  const std::string folder = FolderOf(dest);
  int fd = CreateExclusive(temp, like);
  // Left by a process that ended during a save; the settings-file lock makes the name ours.
  if (fd < 0 && t_lastError == EEXIST) {
    if (sys::Unlink(temp.c_str()) == 0 || errno == ENOENT) {
      fd = CreateExclusive(temp, like);
    } else {
      Fail();
    }
  }
  if (fd < 0) return IsNoPermission(t_lastError) ? Outcome::NotAtomic : Outcome::Failed;
  if (like != nullptr && !TakeOwnerAndMode(fd, *like)) {
    sys::Close(fd);
    RemoveKeepingError(temp);
    return t_lastError == EPERM ? Outcome::NotAtomic : Outcome::Failed;
  }
  if (!WriteFlushClose(fd, bytes) || (sys::Rename(temp.c_str(), dest.c_str()) != 0 && !Fail())) {
    RemoveKeepingError(temp);
    return Outcome::Failed;
  }
  // The new contents are in place; syncing the folder makes the rename durable where the file
  // system supports it, and its outcome does not change what the file now holds.
  SyncFolder(folder);
  return Outcome::Done;
}

bool WriteAllAt(int fd, const std::string& bytes) {
  return (sys::Lseek(fd, 0, SEEK_SET) == 0 || Fail()) && WriteAll(fd, bytes.data(), bytes.size()) &&
         (sys::Ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 || Fail()) &&
         (sys::Fsync(fd) == 0 || Fail());
}

// Writes over the file itself; on failure the old bytes go back as far as they can.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  const int fd = sys::Open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail();
  std::string old;
  const bool ok = ReadAll(fd, old) && WriteAllAt(fd, bytes);
  if (!ok && !old.empty()) {
    const uint32_t error = t_lastError;
    WriteAllAt(fd, old);
    t_lastError = error;
  }
  // The bytes are flushed: closing cannot change what the file holds.
  sys::Close(fd);
  return ok;
}

// Whether this process may write the file: the effective ids decide, and since root may
// write anything, a file without any write permission counts as read-only for root too.
bool MayWrite(const std::string& target, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return sys::Faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

bool ReplaceFileContents(const WideString& path, const std::string& contents, bool makeWritable) {
  std::string target;
  bool exists;
  struct stat st;
  if (!FindTarget(NativePath(path), target, exists, st)) return false;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return FailWith(EISDIR);
    if (makeWritable && (st.st_mode & S_IWUSR) == 0) {
      // Only the owner (or root) may do this; for anybody else the file stays read-only.
      if (sys::Chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return FailWith(EACCES);
      st.st_mode |= S_IWUSR;
    }
    if (!MayWrite(target, st)) return FailWith(EACCES);
  }
  const Outcome outcome = WriteAndRename(target, contents, exists ? &st : nullptr);
  if (outcome != Outcome::NotAtomic) return outcome == Outcome::Done;
  return exists ? WriteInPlace(target, contents) : FailWith(EACCES);
}

bool CreateNewFile(const WideString& path, const std::string& bytes, const WideString& likePath) {
  const std::string name = NativePath(path);
  struct stat like;
  const bool haveLike =
      sys::Stat(NativePath(likePath).c_str(), &like) == 0 && S_ISREG(like.st_mode);
  const int fd = CreateExclusive(name, haveLike ? &like : nullptr);
  if (fd < 0) return false;
  // The owner and mode are kept where the process may; otherwise the copy has only its owner's
  // access.
  if (haveLike) TakeOwnerAndMode(fd, like);
  if (!WriteFlushClose(fd, bytes)) {
    RemoveKeepingError(name);
    return false;
  }
  SyncFolder(FolderOf(name));
  return true;
}

bool RecreateFile(const WideString& path, const std::string& bytes) {
  const std::string name = NativePath(path);
  struct stat st;
  const bool regular = sys::Lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const Outcome outcome = WriteAndRename(name, bytes, regular ? &st : nullptr);
  if (outcome != Outcome::NotAtomic) return outcome == Outcome::Done;
  // The owner cannot be kept: the new file is this process's, like one it creates.
  return WriteAndRename(name, bytes, nullptr) == Outcome::Done || FailWith(EACCES);
}

// ---- the identity of a file ----

namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool IdentifyFile(const WideString& path, FileIdentity& identity) {
  // File times come from the coarse clock, which lags the precise one by up to one of its
  // ticks; the moment is taken before the file is looked at, so that every write after the
  // look gets a time past it less a tick.
  struct timespec now, tick;
  clock_gettime(CLOCK_REALTIME, &now);
  clock_getres(CLOCK_REALTIME_COARSE, &tick);
  struct stat st;
  if (sys::Stat(NativePath(path).c_str(), &st) != 0) return Fail();
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.file = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.written = Nanoseconds(st.st_mtim);
  identity.changed = Nanoseconds(st.st_ctim);
  identity.settled =
      std::max(identity.written, identity.changed) < Nanoseconds(now) - 2 * Nanoseconds(tick);
  return true;
}

}  // namespace os
