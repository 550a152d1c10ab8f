// The lock between processes as other processes meet it: a reader of the file that holds every
// lock it can take delays no write, a start beside a held lock loads at once, reads go on while
// a change waits for the lock, and a document never loaded fails before any lock is taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/ServiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A process of its own, in a process group of its own, ended with everything it started when
// the object goes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() { End(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Whether it still runs after a moment: it took what it waits on.
  bool Runs() {
    std::this_thread::sleep_for(300ms);
    return waitpid(m_pid, &m_status, WNOHANG) == 0;
  }
  void End() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid;
  int m_status = 0;
};

std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

class ServiceFileLock : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(kDefaultFileBytes, SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
  }
  bool Set(const char* item, const char* value) {
    return service->SetUserSetting(CFP_WIDE("Net"), W(item).c_str(), W(value).c_str(), 1);
  }
  uint32_t SizeOf(const char* item) {
    return service->GetSysSetting(CFP_WIDE("Net"), W(item).c_str(), nullptr, 0, 1);
  }
  std::string LockFile() const { return UserFile().string() + ".lock"; }
};

}  // namespace

// The lock file only lets in those who may write the settings file (mode 0644: its owner), so
// an unprivileged reader can take only locks on the settings file itself, and none of them
// delays or fails root's writes and removals.
TEST_F(ServiceFileLock, AReaderHoldingEveryLockItCanTakeDelaysNoWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to an unprivileged user needs root";
  ASSERT_TRUE(Set("First", "1"));  // makes the lock file
  struct stat lock = {};
  ASSERT_EQ(stat(LockFile().c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0600u);
  const std::string file = UserFile().string();
  const struct {
    const char* name;
    std::vector<std::string> argv;
  } kReaders[] = {
      {"flock -s", {"flock", "-o", "-s", file, "sleep", "60"}},
      {"flock -x", {"flock", "-o", "-x", file, "sleep", "60"}},
      {"fcntl read lock",
       {"/usr/bin/python3", "-c",
        "import fcntl, sys, time\nf = open(sys.argv[1])\nfcntl.lockf(f, fcntl.LOCK_SH)\n"
        "time.sleep(60)",
        file}},
  };
  for (const auto& reader : kReaders) {
    Child holder(AsNobody(reader.argv));
    ASSERT_TRUE(holder.Runs()) << reader.name << ": the reader could not take its lock";
    const auto start = Clock::now();
    EXPECT_TRUE(Set("Port", reader.name)) << reader.name;
    EXPECT_TRUE(service->DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("First"), 1)) << reader.name;
    EXPECT_TRUE(Set("First", "1")) << reader.name;
    EXPECT_LT(Clock::now() - start, 1s) << reader.name;
  }
  Child lockFileHolder(AsNobody({"flock", "-o", "-x", LockFile(), "sleep", "60"}));
  EXPECT_FALSE(lockFileHolder.Runs()) << "a reader opened the lock file";
}

// A start never waits on another process: beside a holder of the lock, both documents load at
// once, and the writes succeed once it let go.
TEST_F(ServiceFileLock, StartBesideAHeldLockLoadsAtOnceAndWritesOnceItIsFree) {
  ASSERT_TRUE(Set("First", "1"));
  Child holder({"flock", "-o", "-x", LockFile(), "sleep", "60"});
  ASSERT_TRUE(holder.Runs());
  const auto start = Clock::now();
  Restart();
  const auto took = Clock::now() - start;
  EXPECT_LT(took, 1s);
  std::cout << "a start beside a held lock: "
            << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << " us\n";
  EXPECT_EQ(SizeOf("Port"), 3u);
  EXPECT_FALSE(service->GetConfigFilePath(0).empty());
  EXPECT_FALSE(service->GetConfigFilePath(1).empty());
  host.log.Clear();
  EXPECT_FALSE(Set("Port", "81"));
  EXPECT_EQ(Messages(),
            (Log{{2, "Settings file locked by another process!"}, {2, "Save() failed !"}}));
  holder.End();
  EXPECT_TRUE(Set("Port", "81"));
  EXPECT_EQ(SizeOf("Port"), 3u);
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Net>\r\n<Port>81</Port>\r\n<First>1</First>\r\n</Net>\r\n"));
}

// A read waits for no change in progress: while a write waits for another process's lock, reads
// on other threads return at once, with what the file holds.
TEST_F(ServiceFileLock, ReadsGoOnWhileAChangeWaitsForTheFileLock) {
  ASSERT_TRUE(Set("First", "1"));
  Child holder({"flock", "-o", "-x", LockFile(), "sleep", "60"});
  ASSERT_TRUE(holder.Runs());
  std::future<bool> write = std::async(std::launch::async, [this] { return Set("Port", "8080"); });
  std::this_thread::sleep_for(200ms);
  for (int i = 0; i < 100; ++i) {
    const auto start = Clock::now();
    WideChar value[8] = {};
    EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), value, 8, 1), 3u);
    EXPECT_EQ(WideString(value), CFP_WIDE("80"));
    EXPECT_LT(Clock::now() - start, 100ms);
  }
  EXPECT_EQ(write.wait_for(0s), std::future_status::timeout) << "the write did not wait";
  holder.End();
  EXPECT_TRUE(write.get());
  EXPECT_EQ(SizeOf("Port"), 5u);
}

// A document that was never loaded has no root to change under: the change says so before it
// takes, or waits for, the file's lock.
TEST_F(ServiceFileLock, ChangeOfADocumentNeverLoadedFailsAtItsRootBeforeAnyLock) {
  StartWith(std::string("<other/>"), std::nullopt);
  ASSERT_FALSE(service->InitSysConfigFile(ToWide(SysFile()).c_str(), 0));
  ASSERT_FALSE(service->GetConfigFilePath(0).empty()) << "prepared, but not loaded";
  Child holder({"flock", "-o", "-x", SysFile().string() + ".lock", "sleep", "60"});
  ASSERT_TRUE(holder.Runs());
  host.log.Clear();
  const auto start = Clock::now();
  EXPECT_FALSE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("1"), 0));
  EXPECT_FALSE(service->DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), 0));
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(Messages(), (Log{{2, "FindElem() failed!"}, {2, "FindElem() failed!"}}));
}
