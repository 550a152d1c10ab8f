// How a settings path is resolved, on Linux: once, to an open folder and file that a later swap
// cannot redirect; links that root refuses when somebody else could swap them; a link that leads
// nowhere never followed to make a file; only regular files, of at most the cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "os/Os.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

const uid_t kOther = 65534;  // the second user of these tests: nobody

class SettingsPath : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(settings); }
  TempFolder temp;
  fs::path settings = temp.path() / "settings";
  fs::path file = settings / "UserSetting.xml";
};

mode_t ModeOf(const fs::path& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool Saves(const fs::path& path, const std::string& bytes) {
  return os::ReplaceFileContents(ToWide(path), bytes, false);
}

}  // namespace

// The folder swapped for a link to another one after the lock resolved the path: the save, its
// temporary file and its folder flush all stay in the folder that was resolved.
TEST_F(SettingsPath, SwapAfterTheLockCannotRedirectTheSave) {
  WriteBytes(file, "old");
  const fs::path elsewhere = temp.path() / "elsewhere";
  fs::create_directory(elsewhere);
  WriteBytes(elsewhere / "UserSetting.xml", "secret");
  os::FileLock lock;
  ASSERT_EQ(os::LockSettingsFile(ToWide(file), true, lock), os::LockResult::Locked);
  fs::rename(settings, temp.path() / "moved");
  fs::create_directory_symlink(elsewhere, settings);
  EXPECT_TRUE(os::ReplaceFileContents(lock, "new", false));
  EXPECT_TRUE(os::KeepCopy(lock, W(".corrupt"), "kept"));
  os::UnlockSettingsFile(lock);
  EXPECT_EQ(ReadBytes(elsewhere / "UserSetting.xml"), "secret");
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"UserSetting.xml"});
  EXPECT_EQ(ReadBytes(temp.path() / "moved" / "UserSetting.xml"), "new");
  EXPECT_EQ(ReadBytes(temp.path() / "moved" / "UserSetting.xml.corrupt"), "kept");
}

// As root, a link that another user owns, or one in a folder that another user owns, is not
// followed: reads, locks and saves fail as for a file that may not be opened, and the file it
// names is untouched. Root's own links in root's folders are followed.
TEST_F(SettingsPath, RootFollowsOnlyLinksThatNoOtherUserCouldSwap) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const fs::path target = temp.path() / "root-only.xml";
  WriteBytes(target, "root's");
  chmod(target.c_str(), 0600);
  const struct {
    const char* name;
    uid_t linkOwner, folderOwner;
    bool followed;
  } kCases[] = {
      {"root's link in root's folder", 0, 0, true},
      {"another user's link", kOther, 0, false},
      {"root's link in another user's folder", 0, kOther, false},
  };
  for (const auto& c : kCases) {
    fs::remove_all(settings);
    fs::create_directory(settings);
    fs::create_symlink(target, file);
    ASSERT_EQ(lchown(file.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(chown(settings.c_str(), c.folderOwner, c.folderOwner), 0);
    std::string read;
    EXPECT_EQ(os::ReadWholeFile(ToWide(file), read), c.followed) << c.name;
    os::FileLock lock;
    EXPECT_EQ(os::LockSettingsFile(ToWide(file), true, lock) == os::LockResult::Locked, c.followed)
        << c.name;
    os::UnlockSettingsFile(lock);
    EXPECT_EQ(Saves(file, "written"), c.followed) << c.name;
    EXPECT_EQ(ReadBytes(target), c.followed ? "written" : "root's") << c.name;
    EXPECT_EQ(ModeOf(target), 0600u) << c.name;
    WriteBytes(target, "root's");
    // A link among the folders of the path follows the same rule.
    fs::remove(file);
    const fs::path folderLink = temp.path() / "linked";
    fs::remove(folderLink);
    fs::create_directory_symlink(settings, folderLink);
    ASSERT_EQ(lchown(folderLink.c_str(), c.linkOwner, c.linkOwner), 0);
    WriteBytes(file, "in the folder");
    EXPECT_EQ(os::ReadWholeFile(ToWide(folderLink / "UserSetting.xml"), read), c.linkOwner == 0)
        << c.name << ", through the folder link";
  }
}

// A link to a missing file: nothing is made there, by a lock, a save or a new file's creation.
TEST_F(SettingsPath, LinkThatLeadsNowhereIsNeverFollowedToMakeAFile) {
  const fs::path missing = temp.path() / "private" / "made.xml";
  fs::create_directory(missing.parent_path());
  fs::create_symlink(missing, file);
  os::FileLock lock;
  EXPECT_EQ(os::LockSettingsFile(ToWide(file), true, lock), os::LockResult::Failed);
  EXPECT_FALSE(Saves(file, "settings"));
  EXPECT_TRUE(fs::is_empty(missing.parent_path()));
  EXPECT_TRUE(fs::is_symlink(file));
}

// A missing file below a followed folder link is no link that leads nowhere: it is made there.
TEST_F(SettingsPath, MissingFileBelowAFolderLinkIsMade) {
  const fs::path linked = temp.path() / "linked";
  fs::create_directory_symlink(settings, linked);
  EXPECT_TRUE(Saves(linked / "UserSetting.xml", "made"));
  EXPECT_EQ(ReadBytes(file), "made");
}

// A FIFO, a device, a folder and a file past the cap are refused at once, without a byte read
// or a wait for a writer, by a read, a lock and a save.
TEST_F(SettingsPath, OnlyRegularFilesOfAtMostTheCapAreUsed) {
  const fs::path fifo = settings / "fifo.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path big = settings / "big.xml";
  WriteBytes(big, "");
  fs::resize_file(big, os::kMaxSettingsFileBytes + 1);  // sparse: no byte is written
  const fs::path folder = settings / "folder.xml";
  fs::create_directory(folder);
  const fs::path kFiles[] = {fifo, "/dev/zero", folder, big};
  for (const fs::path& path : kFiles) {
    const auto start = std::chrono::steady_clock::now();
    std::string read;
    EXPECT_FALSE(os::ReadWholeFile(ToWide(path), read)) << path;
    EXPECT_TRUE(read.empty()) << path;
    if (path != big) {
      os::FileLock lock;
      EXPECT_EQ(os::LockSettingsFile(ToWide(path), false, lock), os::LockResult::Failed) << path;
      EXPECT_FALSE(Saves(path, "x")) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::file_size(big), os::kMaxSettingsFileBytes + 1);
  WriteBytes(big, std::string(1000, 'x'));
  std::string read;
  EXPECT_TRUE(os::ReadWholeFile(ToWide(big), read));
  EXPECT_EQ(read.size(), 1000u);
}

// The same files as a user that is not root, for whom the system resolves the folders in one
// call: the cases of this program that need no root, run again as nobody, pass.
TEST(SettingsPathAsUser, FileCasesPassForAProcessThatIsNotRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "this process is not root: its own run is the user's";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  TempFolder temp;
  chown(temp.path().c_str(), kOther, kOther);
  const std::string filter =
      "--gtest_filter=SettingsPath.*:SaveMetadata.*:SaveRace.*:ReplaceFile*:SettingsLock*:"
      "SyscallBudget.*:OsFile.*";
  const HostRun run =
      RunProgram("/usr/bin/setpriv",
                 {"--reuid=65534", "--regid=65534", "--clear-groups",
                  (ExecutableFolder() / "os_tests").string(), filter},
                 temp.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("[  FAILED  ]"), std::string::npos) << run.out;
}
