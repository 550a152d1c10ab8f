// The system calls of a lock, a whole-file read, a save and an unlock, counted by strace: each
// stays within a fixed budget that a readlink per folder, a read in chunks or a stat too many
// would break. The parent case runs the child case of this program under strace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "os/Os.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

const char kMark[] = "/cfp-syscall-mark/";
const int kLevels = 10;  // folders below the temporary one, which a walk would pay for

// Starts a section of the count: strace shows the name in the failed access.
void Mark(const std::string& section) { access((kMark + section).c_str(), F_OK); }

}  // namespace

TEST(SyscallBudgetChild, LockReadSaveUnlock) {
  if (std::getenv("CFP_SYSCALL_BUDGET_CHILD") == nullptr) GTEST_SKIP() << "runs under strace only";
  TempFolder temp;
  fs::path folder = temp.path();
  for (int level = 0; level < kLevels; ++level) folder /= "level" + std::to_string(level);
  fs::create_directories(folder);
  const fs::path file = folder / "settings.xml";
  const std::string before(1 << 20, 'o'), after(1 << 20, 'n');
  WriteBytes(file, before);
  const WideString path = ToWide(file);
  std::string contents;
  os::FileLock lock;

  Mark("lock");
  const os::LockResult locked = os::LockSettingsFile(path, true, lock);
  Mark("read");
  const bool read = os::ReadWholeFile(path, contents);
  Mark("save");
  const bool saved = os::ReplaceFileContents(lock, after, true);
  Mark("unlock");
  os::UnlockSettingsFile(lock);
  Mark("end");

  EXPECT_EQ(locked, os::LockResult::Locked);
  EXPECT_TRUE(read);
  EXPECT_EQ(contents, before);
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadBytes(file), after);
}

TEST(SyscallBudget, LockReadSaveAndUnlockStayWithinTheirCalls) {
  const fs::path strace = "/usr/bin/strace";
  if (!fs::exists(strace)) GTEST_SKIP() << "strace is not installed";
  TempFolder temp;
  const fs::path trace = temp.path() / "trace.txt";
  // Memory calls belong to the allocator, not to the file functions.
  const HostRun run = RunProgram(
      strace,
      {"-o", trace.string(), "-e", "trace=!brk,mmap,munmap,mremap,mprotect,madvise", "-E",
       "CFP_SYSCALL_BUDGET_CHILD=1", "-E", "ASAN_OPTIONS=detect_leaks=0",
       (ExecutableFolder() / "os_tests").string(), "--gtest_filter=SyscallBudgetChild.*"},
      temp.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
  ASSERT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;

  std::map<std::string, std::vector<std::string>> calls;
  std::string section;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t mark = line.find(kMark);
    if (mark != std::string::npos) {
      section =
          line.substr(mark + sizeof kMark - 1, line.find('"', mark) - mark - sizeof kMark + 1);
    } else if (!section.empty() && section != "end") {
      calls[section].push_back(line);
    }
  }
  // Today: lock 13, the first time, when it makes the lock file (geteuid, open of the folder,
  // open and fstat of the file, open, open, fchown, fchmod, flock and fstat of the lock file,
  // fstatat of the lock file and of the file, fcntl), read 6 (geteuid, open, fstat, pread, pread,
  // close), save 17 (fstat, faccessat, open, fstat, fchown, fchmod, flistxattr, pwrite, fsync,
  // fstat and utimensat of the new file, fcntl, renameat, close, open, fsync, close), unlock 3.
  // Root opens the folders in one call that refuses every link (a path with one is walked a folder
  // at a time instead), and its read opens the whole path so.
  const std::map<std::string, size_t> budget = {
      {"lock", 13}, {"read", 6}, {"save", 17}, {"unlock", 3}};
  ASSERT_EQ(calls.size(), budget.size());
  for (const auto& [name, limit] : budget) {
    std::string made;
    for (const std::string& call : calls[name]) made += "\n  " + call;
    EXPECT_LE(calls[name].size(), limit) << name << ":" << made;
  }
}
