/*
 * Replaces a file through a sibling and a rename, so that path names either the old bytes or the
 * complete new ones.
 */
#include "DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b.xml" gives "a", and a bare "b.xml" gives ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, const char* bytes, size_t size) {
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // The bytes must reach the disk before the rename, or a crash could leave path naming an
  // incomplete file.
  const bool written = WriteAll(fd, bytes, size) && fsync(fd) == 0;
  // close stands first so that the descriptor is released after a failed write too.
  if (close(fd) != 0 || !written) return false;
  return rename(temporary.c_str(), path.c_str()) == 0 && SyncFolderOf(path);
}
