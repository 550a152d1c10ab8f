// The OS layer on Linux: POSIX calls, UTF-8 file names.
#include "os/Os.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include <utf8.h>

#include "os/OsFaults.h"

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

bool IsLead(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrail(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 to UTF-8 with every unpaired surrogate replaced by U+FFFD, as Windows does; utfcpp
// refuses unpaired surrogates, so they are replaced before it converts.
std::string Utf16ToUtf8(const WideChar* text) {
  std::u16string units(text);
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsLead(units[i]) && i + 1 < units.size() && IsTrail(units[i + 1])) {
      ++i;
    } else if (IsLead(units[i]) || IsTrail(units[i])) {
      units[i] = 0xFFFD;
    }
  }
  std::string out;
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  return out;
}

// File names: UTF-8 where they are, and every other byte b as the lone surrogate U+DC00 + b
// (0x80 <= b), so that any name survives the way to UTF-16 and back.
const char16_t kEscapeBase = 0xDC00;

WideString FileNameToUtf16(const std::string& name) {
  WideString out;
  std::string::const_iterator it = name.begin();
  while (it != name.end()) {
    const std::string::const_iterator bad = utf8::find_invalid(it, name.end());
    utf8::unchecked::utf8to16(it, bad, std::back_inserter(out));
    if (bad == name.end()) break;
    out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(*bad));
    it = bad + 1;
  }
  return out;
}

std::string Utf16ToFileName(const WideChar* text) {
  std::string out;
  std::u16string run;  // units that are no escape, converted together
  for (const WideChar* p = text; *p != 0; ++p) {
    const bool pairsWithLead = p != text && IsLead(p[-1]) && IsTrail(*p);
    const bool escape = !pairsWithLead && *p >= kEscapeBase + 0x80 && *p <= kEscapeBase + 0xFF;
    if (!escape) {
      run += *p;
      continue;
    }
    out += Utf16ToUtf8(run.c_str());
    run.clear();
    out += static_cast<char>(*p - kEscapeBase);
  }
  return out + Utf16ToUtf8(run.c_str());
}

std::string NativePath(const WideString& path) { return Utf16ToFileName(path.c_str()); }

}  // namespace

uint32_t LastError() { return t_lastError; }

// On Linux, file names are bytes that by convention hold UTF-8, so code page 0 (the encoding
// of file names) is UTF-8 with the escapes above, and code page 65001 is UTF-8.
bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out) {
  out.clear();
  if (text == nullptr || (codePage != 0 && codePage != 65001)) return FailWith(EINVAL);
  if (codePage == 0) {
    out = FileNameToUtf16(text);
    return true;
  }
  std::string valid;
  utf8::replace_invalid(text, text + std::char_traits<char>::length(text),
                        std::back_inserter(valid));
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return true;
}

bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out) {
  out.clear();
  if (text == nullptr || (codePage != 0 && codePage != 65001)) return FailWith(EINVAL);
  out = codePage == 0 ? Utf16ToFileName(text) : Utf16ToUtf8(text);
  return true;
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

bool ReadAll(int fd, std::string& contents) {
  std::string data;
  struct stat st;
  if (sys::Fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = sys::Read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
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

LockResult LockSettingsFile(const WideString& path, FileHandle& lock) {
  lock = kInvalidFile;
  if (path.empty()) return LockResult::Unavailable;
  const std::string name = NativePath(path);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettingsLockWaitMs);
  int fd = -1;
  for (;;) {
    // Read access is enough for flock, so every process that may read the file can take part.
    if (fd < 0 && (fd = sys::Open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
      Fail();
      return LockResult::Unavailable;
    }
    if (sys::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // A save that renamed a new file into place while we waited left us the old one.
      struct stat held, current;
      if (sys::Fstat(fd, &held) == 0 && sys::Stat(name.c_str(), &current) == 0 &&
          held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
        lock = fd;
        return LockResult::Locked;
      }
      sys::Close(fd);
      fd = -1;
      continue;
    }
    const int error = errno;
    const bool waiting = error == EWOULDBLOCK || error == EINTR;
    if (!waiting || std::chrono::steady_clock::now() >= deadline) {
      sys::Close(fd);
      FailWith(waiting ? ETIMEDOUT : error);
      return waiting ? LockResult::TimedOut : LockResult::Unavailable;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void UnlockSettingsFile(FileHandle lock) {
  if (lock != kInvalidFile) sys::Close(static_cast<int>(lock));  // closing releases the flock
}

// ---- saving ----

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that path names, with symbolic links followed, so that a link stays a link.
bool ResolveTarget(const std::string& path, std::string& target) {
  char* real = sys::Realpath(path.c_str());
  if (real != nullptr) {
    target = real;
    free(real);
    return true;
  }
  if (errno != ENOENT) return Fail();
  struct stat st;
  // A dangling link names a file outside our control; otherwise this is a new file.
  if (sys::Lstat(path.c_str(), &st) == 0) return FailWith(ENOENT);
  target = path;
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sys::Fsync(fd);
  sys::Close(fd);
}

// Gives a new file the owner, group and mode of like. False, with EPERM as the error, when
// the owner or group cannot be kept.
bool TakeOwnerAndMode(int fd, const struct stat& like) {
  struct stat own;
  if (sys::Fstat(fd, &own) != 0) return Fail();
  if ((own.st_uid != like.st_uid || own.st_gid != like.st_gid) &&
      sys::Fchown(fd, like.st_uid, like.st_gid) != 0)
    return Fail();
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
  // Left by a process that ended during a save; the settings-file lock makes the name ours.
  if (sys::Unlink(temp.c_str()) != 0 && errno != ENOENT) {
    Fail();
    return IsNoPermission(t_lastError) ? Outcome::NotAtomic : Outcome::Failed;
  }
  const int fd = CreateExclusive(temp, like);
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
  SyncFolder(FolderOf(dest));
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
  if (!ResolveTarget(NativePath(path), target)) return false;

  struct stat st;
  const bool exists = sys::Stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail();  // nothing is guessed about a file we cannot see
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

}  // namespace os
