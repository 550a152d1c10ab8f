// cfghost in the POSIX world around it: processes killed during writes, an unprivileged user
// (root ignores modes), symbolic links, file names that are not UTF-8, and failing system
// calls made real with strace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

namespace {

const uid_t kNobody = 65534;

// Starts argv[0] (searched on PATH) with the arguments, without a shell; standard output and
// error go to the files given.
pid_t Start(const std::vector<std::string>& argv, const std::string& outFile = "/dev/null",
            const std::string& errFile = "/dev/null") {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under ptrace
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Exec(const std::vector<std::string>& argv) { return Wait(Start(argv)); }

std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

struct stat StatOf(const fs::path& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return st;
}

std::vector<std::string> NamesEndingIn(const fs::path& folder, const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  return names;
}

class CfghostPosix : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Exec({Host(), "path"}), 0); }
  std::string Host() const { return (host.App() / "cfghost").string(); }
  fs::path UserFolder() const { return host.UserFile().parent_path(); }

  HostFolder host;
};

class CfghostUnprivileged : public CfghostPosix {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "switching to an unprivileged user needs root";
    if (Exec({"setpriv", "--version"}) != 0) GTEST_SKIP() << "setpriv is not installed";
    CfghostPosix::SetUp();
  }
};

}  // namespace

// A writer killed at random moments: the file is always whole, at most one temporary file is
// ever left (with no more access than the file's owner has), and the next save removes it.
TEST_F(CfghostPosix, KillsDuringWritesLeaveOneTemporaryFileAtMost) {
  chmod(host.UserFile().c_str(), 0600);
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int mostLeft = 0;
  const int kKills = 300;
  for (int i = 0; i < kKills; ++i) {
    const pid_t pid = Start({Host(), "set", "Crash", "I" + std::to_string(i % 40),
                             std::string(200, static_cast<char>('a' + i % 26))});
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(pid, SIGKILL);
    Wait(pid);
    const std::vector<std::string> left = NamesEndingIn(UserFolder(), ".tmp");
    mostLeft = std::max(mostLeft, static_cast<int>(left.size()));
    for (const std::string& name : left)
      EXPECT_EQ(StatOf(UserFolder() / name).st_mode & 077, 0u) << "readable copy " << name;
  }
  std::cout << kKills << " kills; at most " << mostLeft << " temporary file(s) left\n";
  EXPECT_LE(mostLeft, 1);
  EXPECT_TRUE(NamesEndingIn(host.App(), ".tmp").empty());
  ASSERT_EQ(Exec({Host(), "set", "Crash", "Final", "v"}), 0);
  EXPECT_TRUE(NamesEndingIn(UserFolder(), ".tmp").empty());
  EXPECT_EQ(StatOf(host.UserFile()).st_mode & 07777, 0600u);
  EXPECT_NE(ReadBytes(host.UserFile()).find("<Final>v</Final>\r\n"), std::string::npos);
}

TEST_F(CfghostPosix, KeptCopyNeverFollowsALink) {
  const fs::path outside = host.App().parent_path() / "outside.txt";
  WriteBytes(outside, "outside");
  WriteBytes(host.UserFile(), "garbage");
  fs::create_symlink(outside, host.UserFile().string() + ".corrupt");
  ASSERT_EQ(Exec({Host(), "path"}), 0);
  EXPECT_EQ(ReadBytes(outside), "outside");
  EXPECT_TRUE(fs::is_symlink(host.UserFile().string() + ".corrupt"));
  EXPECT_EQ(ReadBytes(host.UserFile().string() + ".corrupt-2"), "garbage");
  EXPECT_EQ(ReadBytes(host.UserFile()), kDefaultFileBytes);
}

TEST_F(CfghostPosix, TemporaryNameThatIsALinkIsNotFollowed) {
  const fs::path outside = host.App().parent_path() / "outside.txt";
  WriteBytes(outside, "outside");
  fs::create_symlink(outside, host.UserFile().string() + ".tmp");
  ASSERT_EQ(Exec({Host(), "set", "M", "I", "v"}), 0);
  EXPECT_EQ(ReadBytes(outside), "outside");
  EXPECT_FALSE(fs::exists(fs::symlink_status(host.UserFile().string() + ".tmp")));
  EXPECT_EQ(ReadBytes(host.UserFile()), SettingsFile("<M>\r\n<I>v</I>\r\n</M>\r\n"));
}

// A user file linked to a read-only file outside, which does not load: that file is neither
// written nor changed, nothing is made beside it, the link stays, and the start reports the
// user file as not loaded.
TEST_F(CfghostPosix, UserFileLinkedToAReadOnlyFileOutsideLeavesThatFileAlone) {
  const fs::path outside = host.App().parent_path() / "outside.txt";
  WriteBytes(outside, "not xml");
  chmod(outside.c_str(), 0444);
  fs::remove(host.UserFile());
  fs::create_symlink(outside, host.UserFile());
  EXPECT_EQ(Exec({Host(), "path"}), 3);
  EXPECT_EQ(ReadBytes(outside), "not xml");
  EXPECT_EQ(StatOf(outside).st_mode & 07777, 0444u);
  EXPECT_TRUE(fs::is_symlink(host.UserFile()));
  EXPECT_TRUE(NamesEndingIn(host.App().parent_path(), ".corrupt").empty());
  EXPECT_TRUE(NamesEndingIn(UserFolder(), ".corrupt").empty());
}

// A folder name that is not UTF-8 is the folder the files go into, byte for byte.
TEST_F(CfghostPosix, FolderNameThatIsNotUtf8IsUsedAsItIs) {
  const fs::path app = host.App().parent_path() / "app-\xFF\xFE";
  fs::create_directory(app);
  fs::copy_file(Host(), app / "cfghost");
  fs::copy_file(BuiltPluginPath(), app / PluginFileName());
  ASSERT_EQ(Exec({(app / "cfghost").string(), "set", "M", "I", "v"}), 0);
  EXPECT_EQ(ReadBytes(app / "userdata" / "UserSetting.xml"),
            SettingsFile("<M>\r\n<I>v</I>\r\n</M>\r\n"));
  EXPECT_EQ(ReadBytes(app / "SysSetting.xml"), kDefaultFileBytes);
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(host.App().parent_path()))
    folders += entry.is_directory();
  EXPECT_EQ(folders, 2);  // "app" and this one, no look-alike
}

// A read or open of a good user file that fails at start leaves the file as it is, keeps no
// copy, and the next start loads it. strace makes the call fail for real.
TEST_F(CfghostPosix, FailedReadOfAGoodUserFileLeavesItAlone) {
  if (Exec({"strace", "-V"}) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string good = SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n");
  struct Fault {
    const char* call;
    const char* error;
    // The first read of the file, or every read of it. (Its opens go through the open folder,
    // which strace cannot name by the file's path; the fault sweeps fail those.)
    const char* when;
  };
  for (const Fault& fault : {Fault{"pread64", "EIO", "1"}, Fault{"pread64", "EIO", "1+"},
                             Fault{"pread64", "ENOMEM", "1"}}) {
    WriteBytes(host.UserFile(), good);
    const std::string inject =
        std::string("inject=") + fault.call + ":error=" + fault.error + ":when=" + fault.when;
    const fs::path err = host.App().parent_path() / "err.txt";
    EXPECT_EQ(Wait(Start({"strace", "-f", "-o", "/dev/null", "-P", host.UserFile().string(), "-e",
                          std::string("trace=") + fault.call, "-e", inject, Host(), "--verbose",
                          "get", "Net", "Port"},
                         "/dev/null", err.string())),
              3)
        << inject;
    // The failed load is reported through the host once the service has one.
    EXPECT_NE(ReadBytes(err).find("Init System file failed!"), std::string::npos) << inject;
    EXPECT_EQ(ReadBytes(host.UserFile()), good) << inject;
    EXPECT_TRUE(NamesEndingIn(UserFolder(), ".corrupt").empty()) << inject;
    EXPECT_EQ(Exec({Host(), "get", "Net", "Port"}), 0) << inject;
  }
}

// A start names each settings file once, in the open that reads it, with no test of its size
// or existence by path before, and does nothing to the open file but read it.
TEST_F(CfghostPosix, StartOpensEachSettingsFileOnceAndOnlyReadsIt) {
  if (Exec({"strace", "-V"}) != 0) GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(Exec({Host(), "set", "Net", "Port", "80"}), 0);
  const fs::path sysFile = host.App() / "SysSetting.xml";
  for (const fs::path& file : {sysFile, host.UserFile()}) {
    const fs::path trace = host.App().parent_path() / "trace.txt";
    ASSERT_EQ(Exec({"strace", "-f", "-o", trace.string(), "-P", file.string(), Host(), "get", "Net",
                    "Port"}),
              0);
    std::vector<std::string> calls;
    size_t byName = 0;
    std::istringstream lines(ReadBytes(trace));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("+++ exited") != std::string::npos) continue;
      byName += line.find('"' + file.string() + '"') != std::string::npos;
      // "<pid> <call>(...", the pid padded with spaces to a width.
      const size_t name = line.find_first_not_of(' ', line.find(' '));
      calls.push_back(line.substr(name, line.find('(') - name));
    }
    EXPECT_EQ(byName, 1u) << file;
    ASSERT_FALSE(calls.empty()) << file;
    EXPECT_TRUE(calls.front() == "openat2" || calls.front() == "openat") << calls.front();
    // The size of the open file comes from fstat, or newfstatat on it, as the C library makes it.
    for (const std::string& call : calls) {
      EXPECT_TRUE(call == calls.front() || call == "fstat" || call == "newfstatat" ||
                  call == "pread64" || call == "close")
          << file << ": " << call;
    }
  }
}

TEST_F(CfghostUnprivileged, FileOfAnotherOwnerThatTheUserMayNotWriteIsNotReplaced) {
  chmod(UserFolder().c_str(), 0777);  // the folder would let a rename through
  chmod(host.UserFile().c_str(), 0644);
  EXPECT_EQ(Exec(AsNobody({Host(), "set", "M", "I", "v"})), 4);
  EXPECT_EQ(ReadBytes(host.UserFile()), kDefaultFileBytes);
  EXPECT_EQ(StatOf(host.UserFile()).st_uid, 0u);
  EXPECT_EQ(StatOf(host.UserFile()).st_mode & 07777, 0644u);
}

TEST_F(CfghostUnprivileged, FileTheUserMayWriteInAFolderItMayNotWriteIsWrittenInPlace) {
  chmod(UserFolder().c_str(), 0755);
  chmod(host.UserFile().c_str(), 0666);
  const ino_t inode = StatOf(host.UserFile()).st_ino;
  ASSERT_EQ(Exec(AsNobody({Host(), "set", "M", "I", "v"})), 0);
  EXPECT_EQ(ReadBytes(host.UserFile()), SettingsFile("<M>\r\n<I>v</I>\r\n</M>\r\n"));
  EXPECT_EQ(StatOf(host.UserFile()).st_ino, inode);
  EXPECT_EQ(StatOf(host.UserFile()).st_uid, 0u);
  EXPECT_TRUE(NamesEndingIn(UserFolder(), ".tmp").empty());
}

// Root saving a user's file keeps it the user's: the user's next start can still read it.
TEST_F(CfghostUnprivileged, RootKeepsTheOwnerGroupAndModeOfAUsersFile) {
  chown(host.UserFile().c_str(), kNobody, kNobody);
  chmod(host.UserFile().c_str(), 0600);
  ASSERT_EQ(Exec({Host(), "set", "M", "I", "v"}), 0);
  const struct stat st = StatOf(host.UserFile());
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Exec(AsNobody({Host(), "get", "M", "I"})), 0);
}

TEST_F(CfghostUnprivileged, UserFileThatCannotBeOpenedIsLeftAloneAndLoadedNextTime) {
  const std::string good = SettingsFile("<M>\r\n<I>v</I>\r\n</M>\r\n");
  WriteBytes(host.UserFile(), good);
  chmod(host.UserFile().c_str(), 0600);
  chmod(UserFolder().c_str(), 0777);
  EXPECT_EQ(Exec(AsNobody({Host(), "get", "M", "I"})), 3);
  EXPECT_EQ(ReadBytes(host.UserFile()), good);
  EXPECT_TRUE(NamesEndingIn(UserFolder(), ".corrupt").empty());
  EXPECT_EQ(Exec({Host(), "get", "M", "I"}), 0);
}
