// The OS layer on Linux: POSIX calls, UTF-8 file names.
#include "os/Os.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include <utf8.h>

namespace os {

const WideChar kPathSeparator = u'/';
const FileHandle kInvalidFile = -1;

namespace {

thread_local uint32_t t_lastError = 0;

bool Fail() {
  t_lastError = static_cast<uint32_t>(errno);
  return false;
}

// UTF-16 to UTF-8 with every unpaired surrogate replaced by U+FFFD, as Windows does; utfcpp
// refuses unpaired surrogates, so they are replaced before it converts.
std::string Utf16ToUtf8(const WideChar* text) {
  std::u16string units(text);
  for (size_t i = 0; i < units.size(); ++i) {
    const bool lead = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    const bool trail = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    if (lead && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (lead || trail) {
      units[i] = 0xFFFD;
    }
  }
  std::string out;
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  return out;
}

}  // namespace

uint32_t LastError() { return t_lastError; }

// On Linux, file names are bytes that by convention hold UTF-8, so code page 0 (the encoding
// of file names) and code page 65001 are both UTF-8 here.
static bool IsUtf8CodePage(uint32_t codePage) { return codePage == 0 || codePage == 65001; }

bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out) {
  out.clear();
  if (text == nullptr || !IsUtf8CodePage(codePage)) {
    t_lastError = EINVAL;
    return false;
  }
  std::string valid;
  utf8::replace_invalid(text, text + std::char_traits<char>::length(text),
                        std::back_inserter(valid));
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return true;
}

bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out) {
  out.clear();
  if (text == nullptr || !IsUtf8CodePage(codePage)) {
    t_lastError = EINVAL;
    return false;
  }
  out = Utf16ToUtf8(text);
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
  return stat(Utf16ToUtf8(path.c_str()).c_str(), &st) == 0 || Fail();
}

bool CreateFolder(const WideString& path) {
  return mkdir(Utf16ToUtf8(path.c_str()).c_str(), 0777) == 0 || Fail();
}

bool ResetAttributes(const WideString& path) {
  std::string name = Utf16ToUtf8(path.c_str());
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return Fail();
  return chmod(name.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 || Fail();
}

bool RemoveFile(const WideString& path) {
  return unlink(Utf16ToUtf8(path.c_str()).c_str()) == 0 || Fail();
}

FileHandle OpenExclusive(const WideString& path, OpenMode mode) {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == OpenMode::CreateAlways ? O_TRUNC : 0);
  int fd = open(Utf16ToUtf8(path.c_str()).c_str(), flags, 0666);
  if (fd < 0) {
    Fail();
    return kInvalidFile;
  }
  // No sharing: a second exclusive open of the same file fails instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Fail();
    close(fd);
    return kInvalidFile;
  }
  return fd;
}

bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead) {
  bytesRead = 0;
  ssize_t n;
  do {
    n = read(static_cast<int>(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  bytesRead = static_cast<uint32_t>(n);
  return true;
}

static bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return Fail();
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten) {
  bytesWritten = 0;
  if (!WriteAll(static_cast<int>(file), static_cast<const char*>(data), size)) return false;
  bytesWritten = size;
  return true;
}

bool CloseFile(FileHandle file) { return close(static_cast<int>(file)) == 0 || Fail(); }

bool ReadWholeFile(const WideString& path, std::string& contents) {
  contents.clear();
  int fd = open(Utf16ToUtf8(path.c_str()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail();
  std::string data;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  contents.swap(data);
  return true;
}

// ---- atomic replacement ----

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that path names, with symbolic links followed, so that a link stays a link.
bool ResolveTarget(const std::string& path, std::string& target) {
  char* real = realpath(path.c_str(), nullptr);
  if (real != nullptr) {
    target = real;
    free(real);
    return true;
  }
  if (errno != ENOENT) return Fail();
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    errno = ENOENT;  // a dangling link: its target would be created outside our control
    return Fail();
  }
  target = path;  // a new file
  return true;
}

std::string TemporaryName(const std::string& target) {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device rd;
  std::string name = target + ".tmp-";
  for (int i = 0; i < 4; ++i) {
    uint32_t r = rd();
    for (int j = 0; j < 8; ++j, r >>= 4) name += kDigits[r & 15];
  }
  return name;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool ReplaceFileContents(const WideString& path, const std::string& contents) {
  std::string target;
  if (!ResolveTarget(Utf16ToUtf8(path.c_str()), target)) return false;

  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  // Root may write anything; a read-only settings file must still refuse the save.
  if (exists && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !S_ISREG(st.st_mode))) {
    errno = EACCES;
    return Fail();
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = TemporaryName(target);
    // 0666 less the umask: what a new file would get; a replaced file keeps its own mode.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail();

  bool ok = WriteAll(fd, contents.data(), contents.size());
  if (ok && exists) ok = fchmod(fd, st.st_mode & 07777) == 0 || Fail();
  if (ok) ok = fsync(fd) == 0 || Fail();
  if (close(fd) != 0 && ok) ok = Fail();
  if (ok) ok = rename(temp.c_str(), target.c_str()) == 0 || Fail();
  if (!ok) {
    uint32_t error = t_lastError;
    unlink(temp.c_str());
    t_lastError = error;
    return false;
  }
  // The new contents are in place; syncing the folder makes the rename durable where the file
  // system supports it, and its outcome does not change what the file now holds.
  SyncFolder(FolderOf(target));
  return true;
}

}  // namespace os
