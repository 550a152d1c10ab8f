// The host side of the platform on Linux: dlopen, /proc/self/exe, the UTF-8 argument vector.
#include "HostPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace host {

const WideChar kPluginFileName[] = u"libConfigFilePlugin.so";

LibraryHandle OpenLibrary(const std::filesystem::path& path) {
  // RTLD_NOW resolves the library's undefined symbols here, so a missing one makes the load return
  // null instead of failing at a later call. RTLD_LOCAL keeps its symbols from serving libraries
  // loaded afterwards.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(LibraryHandle module, const char* name) { return dlsym(module, name); }

void CloseLibrary(LibraryHandle module) { dlclose(module); }

std::filesystem::path ExecutableFile() {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", &target[0], target.size());
    if (n < 0) return std::filesystem::path();
    // readlink cuts a long target silently and adds no terminator, so a result that fills the
    // buffer may be incomplete. With 4096 bytes, 4095 is accepted and 4096 leads to a retry with
    // 8192.
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Root may write any file, but the service writes none that has no write permission at all.
std::string WriteProblem(const std::filesystem::path& path) {
  const std::string& file = path.native();
  struct stat st = {};
  if (stat(file.c_str(), &st) == 0) {
    if ((st.st_mode & 0222) == 0) return "the file is read-only";
    return access(file.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  // Creating a file needs both write and search permission on its folder. For "a/b.cfg" the folder
  // tested is "a", for plain "b.cfg" it is ".".
  if (access(folder.c_str(), W_OK | X_OK) == 0) return std::string();
  if (errno == ENOENT) return "its folder " + folder + " does not exist";
  return "its folder " + folder + ": " + std::strerror(errno);
}

namespace {

std::string TypeProblem(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  return "it is no regular file";
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes,
                         std::string& problem) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
  // checked. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    problem = std::strerror(errno);
    return FileRead::Refused;
  }
  struct stat st = {};
  FileRead result = FileRead::Refused;
  // The checks use the open descriptor, not the path, so they hold for the very file that is read
  // even if the path is replaced.
  if (fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = TypeProblem(st.st_mode);
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // Starting at 1 lets an empty file, for which read is never called, pass the error test below
    // and end as Done.
    ssize_t n = 1;
    while (done < bytes.size() && (n = read(fd, &bytes[done], bytes.size() - done)) > 0)
      done += static_cast<size_t>(n);
    bytes.resize(done);  // a file that shrank meanwhile is read as it is now
    if (n < 0) {
      problem = std::strerror(errno);
    } else {
      result = FileRead::Done;
    }
  }
  close(fd);
  return result;
}

int RunCommand(const WideString& commandLine) {
  const int status = std::system(WideToUtf8(commandLine.c_str()).c_str());
  // The wait status is unpacked: a shell that exits with 3 gives 3, while one ended by a signal,
  // or never started, gives -1.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UseBinaryStandardStreams() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and starting at argv + 1 would put the start of
  // the range behind its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

WideString Utf8ToWide(const std::string& text) {
  std::string valid;
  // Malformed bytes become U+FFFD first, because the unchecked conversion below requires valid
  // UTF-8.
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  WideString wide;
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
  return wide;
}

// The text must be zero-terminated and valid UTF-16: the checked utf16to8 throws on an unpaired
// surrogate.
std::string WideToUtf8(const WideChar* text) {
  const WideString wide(text);
  std::string utf8;
  utf8::utf16to8(wide.begin(), wide.end(), std::back_inserter(utf8));
  return utf8;
}

WideString SystemToWide(const std::string& text) { return Utf8ToWide(text); }

}  // namespace host
