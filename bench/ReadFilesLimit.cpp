/*
 * Finds the running executable's folder and reads two files under it into the caller's strings,
 * the second only after the first succeeded.
 */
#include "ReadFilesLimit.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostPlatform.h"
#include "win32/SettingsFormat.h"

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    // A read shorter than the size from fstat counts as failure.
    ok = read(fd, &bytes[0], bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  close(fd);
  return ok;
}

}  // namespace

bool ReadSettingsFilesOnly(std::string& sys, std::string& user) {
  char executable[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", executable, sizeof executable);
  if (n <= 0) return false;
  // readlink writes no terminating zero, so n gives the length.
  std::string folder(executable, static_cast<size_t>(n));
  // Keeps the last slash so that names can be appended: "/opt/app/bench" becomes "/opt/app/".
  folder.resize(folder.rfind('/') + 1);
  return ReadWhole(folder + host::WideToUtf8(cfp::kSysFileName), sys) &&
         ReadWhole(folder + host::WideToUtf8(cfp::kUserFolderName) + "/" +
                       host::WideToUtf8(cfp::kUserFileName),
                   user);
}
