// The OS layer on Linux: POSIX calls, UTF-8 file names.
#include "os/Os.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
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
#include "os/SaveSteps.h"
#include "os/Utf8.h"

// The system calls of the file functions, each of which a test can make fail (os::InjectFault).
// A call interrupted by a signal is made again, here for all of them.
namespace cfp::sys {
namespace {

int ErrorOf(os::Fault fault) {
  switch (fault) {
    case os::Fault::Interrupted: return EINTR;
    case os::Fault::WouldBlock: return EAGAIN;
    case os::Fault::Busy: return EBUSY;
    case os::Fault::Stale: return ESTALE;
    case os::Fault::NoSpace: return ENOSPC;
    case os::Fault::Sharing: return ETXTBSY;
    case os::Fault::Io: break;
  }
  return EIO;
}

bool Faulted() {
  os::Fault fault;
  if (!os::TakeInjectedFault(fault)) return false;
  errno = ErrorOf(fault);
  return true;
}

// Makes the call, again while it is interrupted; failed is the call's failure value.
template <typename Result, typename Call>
Result Retrying(Result failed, Call call) {
  for (;;) {
    const Result result = Faulted() ? failed : call();
    if (result != failed || errno != EINTR) return result;
  }
}

int Openat(int folder, const char* name, int flags, mode_t mode = 0) {
  return Retrying(-1, [&] { return openat(folder, name, flags, mode); });
}
ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) {
  return Retrying<ssize_t>(-1, [&] { return pread(fd, buffer, size, offset); });
}
ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) {
  return Retrying<ssize_t>(-1, [&] { return pwrite(fd, data, size, offset); });
}
ssize_t Readlinkat(int folder, const char* name, char* buffer, size_t size) {
  return Retrying<ssize_t>(-1, [&] { return readlinkat(folder, name, buffer, size); });
}
int Fsync(int fd) {
  return Retrying(-1, [&] { return fsync(fd); });
}
int Futimens(int fd, const struct timespec times[2]) {
  return Retrying(-1, [&] { return futimens(fd, times); });
}
// Never made again: a descriptor is released by the first close, whatever it returns.
int Close(int fd) {
  if (!Faulted()) return close(fd);
  close(fd);
  return -1;
}
int Ftruncate(int fd, off_t size) {
  return Retrying(-1, [&] { return ftruncate(fd, size); });
}
int Flock(int fd, int operation) {
  return Retrying(-1, [&] { return flock(fd, operation); });
}
int Fcntl(int fd, int command, struct flock* range) {
  return Retrying(-1, [&] { return fcntl(fd, command, range); });
}
int Fstat(int fd, struct stat* st) {
  return Retrying(-1, [&] { return fstat(fd, st); });
}
int Fstatat(int folder, const char* name, struct stat* st, int flags) {
  return Retrying(-1, [&] { return fstatat(folder, name, st, flags); });
}
int Fchmod(int fd, mode_t mode) {
  return Retrying(-1, [&] { return fchmod(fd, mode); });
}
int Fchown(int fd, uid_t uid, gid_t gid) {
  return Retrying(-1, [&] { return fchown(fd, uid, gid); });
}
ssize_t Flistxattr(int fd, char* list, size_t size) {
  return Retrying<ssize_t>(-1, [&] { return flistxattr(fd, list, size); });
}
ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return Retrying<ssize_t>(-1, [&] { return fgetxattr(fd, name, value, size); });
}
int Fsetxattr(int fd, const char* name, const void* value, size_t size) {
  return Retrying(-1, [&] { return fsetxattr(fd, name, value, size, 0); });
}
int Mkdir(const char* path, mode_t mode) {
  return Retrying(-1, [&] { return mkdir(path, mode); });
}
int Stat(const char* path, struct stat* st) {
  return Retrying(-1, [&] { return stat(path, st); });
}
int Unlinkat(int folder, const char* name) {
  return Retrying(-1, [&] { return unlinkat(folder, name, 0); });
}
int Unlink(const char* path) {
  return Retrying(-1, [&] { return unlink(path); });
}
int Renameat(int folder, const char* from, const char* to, unsigned flags) {
  return Retrying(-1, [&] { return renameat2(folder, from, folder, to, flags); });
}
int Linkat(int folder, const char* from, const char* to) {
  return Retrying(-1, [&] { return linkat(folder, from, folder, to, 0); });
}
int Openat2(int folder, const char* path, struct open_how* how) {
  return Retrying(
      -1, [&] { return static_cast<int>(syscall(SYS_openat2, folder, path, how, sizeof *how)); });
}
int Faccessat(int folder, const char* name, int mode, int flags) {
  return Retrying(-1, [&] { return faccessat(folder, name, mode, flags); });
}

}  // namespace
}  // namespace cfp::sys

namespace cfp::os {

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

bool CreateFolder(const WideString& path) {
  return sys::Mkdir(NativePath(path).c_str(), 0777) == 0 || Fail();
}

bool FileSize(const WideString& path, uint64_t& size) {
  struct stat st;
  if (sys::Stat(NativePath(path).c_str(), &st) != 0) return Fail();
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool RemoveFile(const WideString& path) {
  return sys::Unlink(NativePath(path).c_str()) == 0 || Fail();
}

bool LastErrorIsNotFound() { return t_lastError == ENOENT || t_lastError == ENOTDIR; }

bool LastErrorIsAlreadyExists() { return t_lastError == EEXIST; }

bool CloseFile(FileHandle file) { return sys::Close(static_cast<int>(file)) == 0 || Fail(); }

namespace {

void CloseIfOpen(FileHandle& fd) {
  if (fd != kInvalidFile) sys::Close(static_cast<int>(fd));
  fd = kInvalidFile;
}

bool WriteAllAt(int fd, const char* data, size_t size) {
  off_t at = 0;
  while (size > 0) {
    const ssize_t n = sys::Pwrite(fd, data, size, at);
    if (n <= 0) return n == 0 ? FailWith(EIO) : Fail();
    data += n;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The metadata of an open settings file, which must be a regular file (EINVAL otherwise).
bool StatRegular(int fd, struct stat& st) {
  if (sys::Fstat(fd, &st) != 0) return Fail();
  return S_ISREG(st.st_mode) || FailWith(EINVAL);
}

// Has the system give a large buffer all its pages in one call (MADV_POPULATE_WRITE, Linux
// 5.14) before the file is read into it, instead of one page fault per page as the read first
// touches them. A system without the call leaves the pages to the faults.
void PopulatePages(const char* buffer, size_t size) {
  static const uintptr_t kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (size < 16 * kPage) return;  // a few faults cost less than the call
  const uintptr_t from = (reinterpret_cast<uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// Reads a regular file of at most kMaxSettingsFileBytes from its start into one string of the
// size that fstat tells; it grows only when the file grew meanwhile, and a file that shrank ends
// where its bytes end.
bool ReadAll(int fd, std::string& contents) {
  struct stat st;
  if (!StatRegular(fd, st)) return false;
  if (static_cast<uint64_t>(st.st_size) > kMaxSettingsFileBytes) return FailWith(EFBIG);
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  PopulatePages(data.data(), data.capacity());
  data.resize(static_cast<size_t>(st.st_size));
  size_t used = 0;
  for (;;) {
    // A full string reads into a small buffer, since the end of a file is a read of nothing.
    char more[4096];
    const bool full = used == data.size();
    const ssize_t n =
        full ? sys::Pread(fd, more, sizeof more, static_cast<off_t>(used))
             : sys::Pread(fd, &data[used], data.size() - used, static_cast<off_t>(used));
    if (n < 0) return Fail();
    if (n == 0) break;
    if (full) {
      if (used + static_cast<size_t>(n) > kMaxSettingsFileBytes) return FailWith(EFBIG);
      data.append(more, static_cast<size_t>(n));
      data.resize(data.capacity());
    }
    used += static_cast<size_t>(n);
  }
  data.resize(used);
  contents.swap(data);
  return true;
}

// ---- resolving a path ----

// Where a path led: the open folder (O_PATH) that holds its last name, that name, and whether
// a symbolic link in a last name was followed on the way.
struct Place {
  int folder = -1;
  std::string name;
  bool throughLink = false;
};

const unsigned kMaxLinks = 40;  // as the system allows

// A process running as root follows only links that root or its own user owns, in folders that
// they own: any other link may be swapped by somebody else between two looks.
bool MayFollow(int folder, const char* name) {
  if (geteuid() != 0) return true;
  struct stat link, holder;
  if (sys::Fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      sys::Fstat(folder, &holder) != 0)
    return Fail();
  const auto trusted = [](uid_t owner) { return owner == 0 || owner == geteuid(); };
  return (trusted(link.st_uid) && trusted(holder.st_uid)) || FailWith(EACCES);
}

// The target of the link name in folder; false with the given error when it is no link.
bool ReadLink(int folder, const char* name, int noLinkError, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = sys::Readlinkat(folder, name, &buffer[0], buffer.size());
    if (n < 0) return errno == EINVAL ? FailWith(noLinkError) : Fail();
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer, 0, static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Closes a descriptor that has written nothing (a folder that a walk has passed, a file only
// looked at): that close cannot lose anything, so it is no call that can fail.
void CloseUnchecked(int fd) { close(fd); }

// The folder that folderPath names, from base, walked a name at a time, so that every link on
// the way is seen and followed under MayFollow's rule; links counts the links followed.
int WalkFolders(int base, const std::string& folderPath, unsigned& links) {
  int folder = sys::Openat(folderPath[0] == '/' ? AT_FDCWD : base, folderPath[0] == '/' ? "/" : ".",
                           O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Fail(), -1;
  std::string rest = folderPath;
  for (;;) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) return folder;
    const size_t end = rest.find('/', start);
    const std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
    const std::string remainder = end == std::string::npos ? std::string() : rest.substr(end);
    const int fd = sys::Openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      CloseUnchecked(folder);
      folder = fd;
      rest = remainder;
      continue;
    }
    // Not a folder: a link is followed.
    const int error = errno;
    std::string target;
    const bool followed =
        (error == ENOTDIR || error == ELOOP) && ReadLink(folder, name.c_str(), ENOTDIR, target) &&
        (++links <= kMaxLinks || FailWith(ELOOP)) && MayFollow(folder, name.c_str());
    if (!followed) {
      if (error != ENOTDIR && error != ELOOP) FailWith(error);
      CloseUnchecked(folder);
      return -1;
    }
    if (!target.empty() && target[0] == '/') {
      CloseUnchecked(folder);
      folder = sys::Openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) return Fail(), -1;
    }
    rest = target + remainder;
  }
}

// Opens path from base in one call that refuses every link on the way (openat2).
int OpenWithoutLinks(int base, const std::string& path, int flags) {
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return sys::Openat2(base, path.c_str(), &how);
}

// Whether a failed OpenWithoutLinks met a link, or a system without openat2 (or one that a
// sandbox refuses), so that the path must be walked a name at a time.
bool MustWalk(int error) {
  return error == ELOOP || error == ENOSYS || error == EINVAL || error == E2BIG || error == EPERM;
}

// Opens path from base with flags, with links on the way followed as the system would, but for
// root only those MayFollow lets it follow: root opens the path in one call that refuses every
// link (openat2), and takes walk(), which follows them one at a time, where a link is on the way
// or the system has no openat2. -1 with the error kept on failure.
template <typename Walk>
int OpenResolved(int base, const std::string& path, int flags, Walk walk) {
  const bool root = geteuid() == 0;
  const int fd =
      root ? OpenWithoutLinks(base, path, flags) : sys::Openat(base, path.c_str(), flags);
  if (fd >= 0) return fd;
  return root && MustWalk(errno) ? walk() : (Fail(), -1);
}

// The folder that folderPath names, from base, resolved as OpenResolved does.
int OpenFolder(int base, const std::string& folderPath, unsigned& links) {
  return OpenResolved(base, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC,
                      [&] { return WalkFolders(base, folderPath, links); });
}

// Opens the file at path with flags, never through a link in its last name: a link there is
// followed (under MayFollow's rule) to the folder and name of the file it names. Returns the
// descriptor, or -1 with the error kept; where the last name was looked up (found or not),
// place holds its folder, which the caller closes.
int OpenFollowing(const std::string& path, int flags, Place& place) {
  if (path.empty()) return FailWith(ENOENT), -1;
  int base = AT_FDCWD;
  std::string rest = path;
  bool throughLink = false;  // in a last name; links among folders may lead to a missing file
  for (unsigned links = 0;;) {
    const size_t slash = rest.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : rest.substr(0, slash);
    const std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    const int folder = OpenFolder(base, folderPath, links);
    if (base != AT_FDCWD) CloseUnchecked(base);
    if (folder < 0) return -1;
    if (name.empty()) {
      CloseUnchecked(folder);
      return FailWith(EISDIR), -1;
    }
    const int fd = sys::Openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ELOOP) {
      if (fd < 0) Fail();
      place.folder = folder;
      place.name = name;
      place.throughLink = throughLink;
      return fd;
    }
    const bool followed = ReadLink(folder, name.c_str(), ELOOP, rest) &&
                          (++links <= kMaxLinks || FailWith(ELOOP)) &&
                          MayFollow(folder, name.c_str());
    if (!followed) {
      CloseUnchecked(folder);
      return -1;
    }
    throughLink = true;
    base = folder;
  }
}

std::string NativeName(const FileLock& lock) { return NativePath(lock.name); }

}  // namespace

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  const std::string name = NativePath(path);
  const int fd = OpenResolved(AT_FDCWD, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC, [&] {
    Place place;
    const int followed = OpenFollowing(name, O_RDONLY | O_NONBLOCK, place);
    if (place.folder >= 0) CloseUnchecked(place.folder);
    return followed;
  });
  if (fd < 0) return false;
  const bool ok = ReadAll(fd, contents);
  sys::Close(fd);
  return ok;
}

// ---- the settings-file lock ----

namespace {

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
int MakeLockFile(int folder, const std::string& name, const struct stat* settings) {
  const int fd =
      sys::Openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  mode_t mode = LockFileMode(settings);
  bool owned = true;
  if (settings != nullptr && sys::Fchown(fd, settings->st_uid, settings->st_gid) != 0) {
    owned = geteuid() == settings->st_uid;
    mode &= ~S_IRWXG;
  }
  if (owned && sys::Fchmod(fd, mode) == 0) return fd;
  const int error = errno;
  sys::Unlinkat(folder, name.c_str());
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
    if (error != EWOULDBLOCK && error != EAGAIN && error != EACCES) {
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

// The range lock that a holder of lock keeps on the settings file: a read lock beside the lock
// file, a write lock in the form on the settings file itself.
short HoldersRangeLock(const FileLock& lock) {
  return lock.lockFile != kInvalidFile ? F_RDLCK : F_WRLCK;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in folder is the open file that held describes now.
bool IsAtName(const struct stat& held, int folder, const std::string& name, bool& same) {
  struct stat current;
  if (sys::Fstatat(folder, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0) {
    same = false;
    return errno == ENOENT || Fail();
  }
  same = SameFile(held, current);
  return true;
}

// Keeps the error of the call that failed.
LockResult FailedLock() {
  Fail();
  return LockResult::Failed;
}

// Errors that say no lock file may be used here: none stands and none may be made, it is a
// link or a folder, or this process may not open it. Any other failure fails the lock.
bool MeansNoLockFile(int error) {
  return error == ENOENT || error == EACCES || error == EPERM || error == EROFS || error == ELOOP ||
         error == EISDIR;
}

// Opens the lock file in folder, making it when allowed; -1 with errno when there is none to
// open.
int OpenLockFile(int folder, const std::string& name, const struct stat* settings,
                 bool makeLockFile, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const int fd = sys::Openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT || !makeLockFile) return fd;
    const int made = MakeLockFile(folder, name, settings);
    // Made by another process meanwhile: that one is opened.
    if (made >= 0 || errno != EEXIST || WaitedTooLong(deadline)) return made;
  }
}

// Closes the lock's descriptor of a settings file that it only looked at, to open the file now
// at the name instead.
void ForgetSettingsFile(FileLock& lock) {
  if (lock.settingsFile != kInvalidFile) CloseUnchecked(static_cast<int>(lock.settingsFile));
  lock.settingsFile = kInvalidFile;
}

// Makes the lock's descriptor of the settings file (which settings describes, when it is open)
// that of the file at its name now: a save may have renamed another over the one opened before
// the wait, or made a missing one.
bool OpenSettingsFileNow(FileLock& lock, const struct stat* settings) {
  const int folder = static_cast<int>(lock.folder);
  const std::string name = NativeName(lock);
  bool same = false;
  if (settings != nullptr && !IsAtName(*settings, folder, name, same)) return false;
  if (same) return true;
  ForgetSettingsFile(lock);
  const int fd = sys::Openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || Fail();
  lock.settingsFile = fd;
  struct stat st;
  return StatRegular(fd, st);
}

// The lock through the lock file: flock on it, then the read lock on the settings file, which
// waits only for a holder of the form on the settings file itself. No result: no lock file may
// be used here, and no lock file is held. What it leaves open on failure, UnlockSettingsFile
// closes.
std::optional<LockResult> LockThroughLockFile(FileLock& lock, const struct stat* settings,
                                              bool makeLockFile,
                                              std::chrono::steady_clock::time_point deadline) {
  const int folder = static_cast<int>(lock.folder);
  const std::string name = NativeName(lock) + ".lock";
  for (;;) {
    const int fd = OpenLockFile(folder, name, settings, makeLockFile, deadline);
    if (fd < 0 && MeansNoLockFile(errno)) return std::nullopt;
    if (fd < 0) return FailedLock();
    lock.lockFile = fd;
    const LockResult result =
        TakeBy([fd] { return sys::Flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }, deadline);
    if (result != LockResult::Locked) return result;
    // A lock file removed while we waited locks nothing any more: take the one now there.
    struct stat held;
    bool same = false;
    if (sys::Fstat(fd, &held) != 0) return FailedLock();
    if (!IsAtName(held, folder, name, same)) return LockResult::Failed;
    if (same) {
      if (IsTrustedLockFile(fd, held, settings)) break;
      CloseIfOpen(lock.lockFile);
      return std::nullopt;
    }
    CloseIfOpen(lock.lockFile);
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
  }
  if (!OpenSettingsFileNow(lock, settings)) return LockResult::Failed;
  if (lock.settingsFile == kInvalidFile) return LockResult::Locked;  // the save makes it
  const int fd = static_cast<int>(lock.settingsFile);
  return TakeBy([fd] { return TryRangeLock(fd, F_RDLCK); }, deadline);
}

// The lock on the settings file itself, for those who can use no lock file: a write lock, taken
// again on the file now at the name when a save replaced the one it waited for.
LockResult LockSettingsFileItself(FileLock& lock, std::chrono::steady_clock::time_point deadline) {
  const int folder = static_cast<int>(lock.folder);
  const std::string name = NativeName(lock);
  for (;;) {
    ForgetSettingsFile(lock);
    const int fd = sys::Openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FailedLock();
    lock.settingsFile = fd;
    const LockResult result = TakeBy([fd] { return TryRangeLock(fd, F_WRLCK); }, deadline);
    if (result != LockResult::Locked) return result;
    struct stat held;
    bool same = false;
    if (sys::Fstat(fd, &held) != 0) return FailedLock();
    if (!IsAtName(held, folder, name, same)) return LockResult::Failed;
    if (same) return LockResult::Locked;
    if (WaitedTooLong(deadline)) return LockResult::TimedOut;
  }
}

LockResult TakeSettingsLock(const WideString& path, bool makeLockFile, FileLock& lock) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettingsLockWaitMs);
  Place place;
  const int fd = OpenFollowing(NativePath(path), O_RDONLY | O_NONBLOCK, place);
  lock.folder = place.folder;
  lock.settingsFile = fd;
  if (place.folder < 0 || (fd < 0 && errno != ENOENT)) return LockResult::Failed;
  // A link that leads nowhere is not followed to make a file.
  if (fd < 0 && place.throughLink) return FailedLock();
  lock.name = Utf8ToWideString(place.name.c_str(), true);
  struct stat settings;
  if (fd >= 0 && !StatRegular(fd, settings)) return LockResult::Failed;
  const std::optional<LockResult> result =
      LockThroughLockFile(lock, fd >= 0 ? &settings : nullptr, makeLockFile, deadline);
  if (result) return *result;
  // Without a lock file, a missing settings file has nothing to lock.
  return fd < 0 ? LockResult::Locked : LockSettingsFileItself(lock, deadline);
}

}  // namespace

LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock) {
  lock = FileLock();
  const LockResult result = TakeSettingsLock(path, makeLockFile, lock);
  if (result != LockResult::Locked) {
    const uint32_t error = t_lastError;
    UnlockSettingsFile(lock);
    t_lastError = error;
  }
  return result;
}

void UnlockSettingsFile(FileLock& lock) {
  // Closing releases the locks.
  CloseIfOpen(lock.settingsFile);
  CloseIfOpen(lock.lockFile);
  CloseIfOpen(lock.folder);
}

bool ReadLockedFile(const FileLock& lock, std::string& contents) {
  contents.clear();
  if (lock.settingsFile == kInvalidFile) return FailWith(ENOENT);
  return ReadAll(static_cast<int>(lock.settingsFile), contents);
}

bool LockedFileEquals(const FileLock& lock, const std::string& text, bool& equal) {
  equal = false;
  if (lock.settingsFile == kInvalidFile) return FailWith(ENOENT);
  const int fd = static_cast<int>(lock.settingsFile);
  struct stat st;
  if (sys::Fstat(fd, &st) != 0) return Fail();
  if (static_cast<uint64_t>(st.st_size) != text.size()) return true;
  off_t at = 0;
  return ReadsEqual(
      text,
      [fd, &at](char* buffer, size_t size) -> long long {
        const ssize_t n = sys::Pread(fd, buffer, size, at);
        if (n < 0) Fail();
        if (n > 0) at += n;
        return n;
      },
      equal);
}

bool LockedFileSize(const FileLock& lock, uint64_t& size) {
  size = 0;
  if (lock.settingsFile == kInvalidFile) return true;
  struct stat st;
  if (sys::Fstat(static_cast<int>(lock.settingsFile), &st) != 0) return Fail();
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// ---- the steps of a save ----

namespace {

bool IsNoPermission(int error) { return error == EACCES || error == EPERM; }

// Copies every extended attribute of one open file to another; a POSIX ACL is one of them
// ("system.posix_acl_access"), and setting it also sets the group bits of the mode to its mask.
bool CopyExtendedAttributes(int from, int to) {
  ssize_t size = sys::Flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP || Fail();
  std::string names(static_cast<size_t>(size), '\0');
  if (size > 0 && (size = sys::Flistxattr(from, &names[0], names.size())) < 0) return Fail();
  names.resize(static_cast<size_t>(size));
  std::string value;
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t length = sys::Fgetxattr(from, name, nullptr, 0);
    if (length < 0) return Fail();
    value.resize(static_cast<size_t>(length));
    const ssize_t read = sys::Fgetxattr(from, name, &value[0], value.size());
    if (read < 0) return Fail();
    if (sys::Fsetxattr(to, name, value.data(), static_cast<size_t>(read)) != 0) return Fail();
  }
  return true;
}

// Gives a new file the owner, group, mode, ACL and extended attributes of like, the open file
// that st describes. False when they cannot be kept. The owner of a file may always give it the
// owner and group it has, so the chown is tried first and fstat asked only when it is refused.
bool TakeMetadata(int fd, int like, const struct stat& st) {
  if (sys::Fchown(fd, st.st_uid, st.st_gid) != 0) {
    const int error = errno;
    struct stat own;
    if (sys::Fstat(fd, &own) != 0) return Fail();
    if (own.st_uid != st.st_uid || own.st_gid != st.st_gid) return FailWith(error);
  }
  return (sys::Fchmod(fd, st.st_mode & 07777) == 0 || Fail()) && CopyExtendedAttributes(like, fd);
}

}  // namespace

bool ReadFacts(const FileLock& lock, LockedFileFacts& facts) {
  facts = LockedFileFacts{false, false, false, true};
  if (lock.settingsFile == kInvalidFile) return true;
  struct stat st;
  if (!StatRegular(static_cast<int>(lock.settingsFile), st)) return false;
  if (st.st_nlink == 0) return true;  // removed from its folder: the save puts a new one there
  facts.exists = true;
  facts.readOnly = (st.st_mode & S_IWUSR) == 0;
  facts.oneName = st.st_nlink == 1;
  // Root may write anything: a file without any write permission counts as read-only for it.
  facts.mayWrite = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                   sys::Faccessat(static_cast<int>(lock.folder), NativeName(lock).c_str(), W_OK,
                                  AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
  return true;
}

bool MakeWritable(FileLock& lock) {
  const int fd = static_cast<int>(lock.settingsFile);
  struct stat st;
  if (sys::Fstat(fd, &st) != 0) return Fail();
  return (st.st_mode & S_IWUSR) != 0 || sys::Fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0 ||
         Fail();
}

StepResult CreateBeside(const FileLock& lock, const WideString& suffix, bool likeFile,
                        FileHandle& file) {
  file = kInvalidFile;
  const int folder = static_cast<int>(lock.folder);
  const std::string name = NativeName(lock) + NativePath(suffix);
  const int fd =
      sys::Openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  likeFile ? 0600 : 0666);
  if (fd < 0) return Fail(), IsNoPermission(errno) ? StepResult::NotAtomic : StepResult::Failed;
  file = fd;
  if (!likeFile || lock.settingsFile == kInvalidFile) return StepResult::Done;
  // Nothing is left of a file that fails here.
  const auto failed = [&] {
    const uint32_t error = t_lastError;
    CloseIfOpen(file);
    sys::Unlinkat(folder, name.c_str());
    t_lastError = error;
    return StepResult::Failed;
  };
  const int like = static_cast<int>(lock.settingsFile);
  struct stat st;
  if (sys::Fstat(like, &st) != 0) return Fail(), failed();
  if (TakeMetadata(fd, like, st)) return StepResult::Done;
  // What could not be kept must not leave the file with more access than its owner's.
  const uint32_t error = t_lastError;
  if (sys::Fchmod(fd, 0600) != 0) return Fail(), failed();
  t_lastError = error;
  return StepResult::NotAtomic;
}

bool RemoveBeside(const FileLock& lock, const WideString& suffix) {
  const std::string name = NativeName(lock) + NativePath(suffix);
  return sys::Unlinkat(static_cast<int>(lock.folder), name.c_str()) == 0 || errno == ENOENT ||
         Fail();
}

bool WriteNewFile(const FileLock&, FileHandle file, const std::string& bytes, bool) {
  const int fd = static_cast<int>(file);
  return WriteAllAt(fd, bytes.data(), bytes.size()) && (sys::Fsync(fd) == 0 || Fail());
}

namespace {

// Puts the new file in the locked file's place by move, taking the lock's hold on it first: it
// is nobody else's yet, so nothing can come between. On success the lock holds the new file.
template <typename Move>
StepResult MoveIntoPlace(FileLock& lock, FileHandle file, Move move) {
  const int error = TryRangeLock(static_cast<int>(file), HoldersRangeLock(lock));
  const StepResult result = error != 0 ? (FailWith(error), StepResult::Failed) : move();
  if (result != StepResult::Done) {
    sys::Close(static_cast<int>(file));
    return result;
  }
  CloseIfOpen(lock.settingsFile);
  lock.settingsFile = file;
  return result;
}

}  // namespace

StepResult RenameOver(FileLock& lock, const WideString& suffix, FileHandle file) {
  const std::string from = NativeName(lock) + NativePath(suffix);
  const std::string to = NativeName(lock);
  return MoveIntoPlace(lock, file, [&] {
    if (sys::Renameat(static_cast<int>(lock.folder), from.c_str(), to.c_str(), 0) == 0)
      return StepResult::Done;
    Fail();
    // A file mounted on its own, or one on another device, cannot be renamed over.
    return errno == EBUSY || errno == EXDEV ? StepResult::NotAtomic : StepResult::Failed;
  });
}

bool LinkIntoPlace(FileLock& lock, const WideString& suffix, FileHandle file) {
  const int folder = static_cast<int>(lock.folder);
  const std::string from = NativeName(lock) + NativePath(suffix);
  const std::string to = NativeName(lock);
  return MoveIntoPlace(lock, file, [&] {
           if (sys::Renameat(folder, from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0)
             return StepResult::Done;
           // File systems without that rename link the file instead.
           if (errno != EINVAL && errno != ENOSYS) return Fail(), StepResult::Failed;
           if (sys::Linkat(folder, from.c_str(), to.c_str()) != 0)
             return Fail(), StepResult::Failed;
           sys::Unlinkat(folder, from.c_str());
           return StepResult::Done;
         }) == StepResult::Done;
}

void FlushFolder(const FileLock& lock) {
  const int fd =
      sys::Openat(static_cast<int>(lock.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sys::Fsync(fd);
  sys::Close(fd);
}

FileHandle OpenForWriting(const FileLock& lock) {
  const int folder = static_cast<int>(lock.folder);
  const std::string name = NativeName(lock);
  const int fd = sys::Openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(), kInvalidFile;
  struct stat opened, held;
  const bool read = (sys::Fstat(fd, &opened) == 0 &&
                     sys::Fstat(static_cast<int>(lock.settingsFile), &held) == 0) ||
                    Fail();
  // Another file that has come to the name since the lock was taken is not written.
  if (!read || (!SameFile(opened, held) && !FailWith(ESTALE))) {
    sys::Close(fd);
    return kInvalidFile;
  }
  return fd;
}

bool ReadFromStart(FileHandle file, std::string& contents) {
  return ReadAll(static_cast<int>(file), contents);
}

bool WriteFromStart(FileHandle file, const std::string& bytes) {
  const int fd = static_cast<int>(file);
  return WriteAllAt(fd, bytes.data(), bytes.size()) &&
         (sys::Ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 || Fail()) &&
         (sys::Fsync(fd) == 0 || Fail());
}

bool FailAccessDenied() { return FailWith(EACCES); }

void RestoreLastError(uint32_t error) { t_lastError = error; }

// ---- the identity of a file ----

namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

int64_t BackdateLastWrite(FileHandle file) {
  const int fd = static_cast<int>(file);
  struct stat st;
  if (sys::Fstat(fd, &st) != 0) return 0;
  const int64_t written = Nanoseconds(st.st_mtim) - 1;
  const struct timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(written / 1000000000), static_cast<long>(written % 1000000000)}};
  return sys::Futimens(fd, times) == 0 ? written : 0;
}

bool IdentifyByClock(const FileLock& lock, FileIdentity& identity) {
  if (lock.settingsFile == kInvalidFile) return FailWith(ENOENT);
  // File times come from the coarse clock, which lags the precise one by up to one of its
  // ticks; the moment is taken before the file is looked at, so that every write after the
  // look gets a time past it less a tick.
  struct timespec now, tick;
  clock_gettime(CLOCK_REALTIME, &now);
  clock_getres(CLOCK_REALTIME_COARSE, &tick);
  struct stat st;
  if (sys::Fstat(static_cast<int>(lock.settingsFile), &st) != 0) return Fail();
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.file = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.written = Nanoseconds(st.st_mtim);
  identity.changed = Nanoseconds(st.st_ctim);
  identity.settled =
      std::max(identity.written, identity.changed) < Nanoseconds(now) - 2 * Nanoseconds(tick);
  return true;
}

}  // namespace cfp::os
