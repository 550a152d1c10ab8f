// A process that holds every lock it can take of a settings file and its lock file, for the
// tests that run it as a user who may only read the settings file: it opens each of the two
// for reading and writing, or else for reading, shared with everyone, locks every byte that a
// lock can cover, prints one line per file and then "ready", and waits to be ended.
// Usage: reader_lock_holder.exe SETTINGS_FILE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// What the process holds of one file: "locked for writing", "locked for reading", "open but
// not locked" or "no access".
const char* HoldEveryByte(const std::string& path) {
  const struct {
    DWORD access;
    const char* held;
  } kOpenings[] = {{GENERIC_READ | GENERIC_WRITE, "locked for writing"},
                   {GENERIC_READ, "locked for reading"}};
  for (const auto& opening : kOpenings) {
    HANDLE file = CreateFileA(path.c_str(), opening.access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    OVERLAPPED from = {};
    // The handle stays open, and its lock held, until the process ends.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &from))
      return opening.held;
    return "open but not locked";
  }
  return "no access";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reader_lock_holder SETTINGS_FILE\n");
    return 2;
  }
  const std::string settings = argv[1];
  std::printf("lock file: %s\n", HoldEveryByte(settings + ".lock"));
  std::printf("settings file: %s\n", HoldEveryByte(settings));
  std::printf("ready\n");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
