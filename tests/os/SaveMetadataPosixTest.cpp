// What a save keeps of the file it replaces, on Linux: its POSIX ACL and extended attributes
// (so that no permission is widened or lost), its other hard links, and a file mounted on its
// own (a container's volume), which cannot be renamed over and is written in place; and the
// write time that a save gives the file it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>

#include "os/Os.h"
#include "os/SaveSteps.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

class SaveMetadata : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(file, "old"); }
  bool Save(const std::string& bytes) {
    return os::ReplaceFileContents(ToWide(file), bytes, false);
  }
  TempFolder temp;
  fs::path file = temp.path() / "UserSetting.xml";
};

struct stat StatOf(const fs::path& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st;
}

std::string Acl(const fs::path& path) {
  const HostRun run =
      RunProgram("/usr/bin/getfacl", {"-c", "-n", "-p", path.string()}, path.parent_path());
  return run.out;
}

}  // namespace

// A named user's entry and a group narrower than the mask stay as they were; the mode's group
// bits stay the mask's, not the group's, and a user attribute is copied.
TEST_F(SaveMetadata, AclAndExtendedAttributesAreKept) {
  if (!fs::exists("/usr/bin/setfacl")) GTEST_SKIP() << "the acl package is not installed";
  chmod(file.c_str(), 0640);
  ASSERT_EQ(
      RunProgram("/usr/bin/setfacl", {"-m", "u:65534:rw,g::r,m::rw", file.string()}, temp.path())
          .exitCode,
      0);
  ASSERT_EQ(setxattr(file.c_str(), "user.origin", "host", 4, 0), 0);
  const std::string acl = Acl(file);
  ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
  const mode_t mode = StatOf(file).st_mode;
  const ino_t before = StatOf(file).st_ino;
  ASSERT_TRUE(Save("new"));
  EXPECT_NE(StatOf(file).st_ino, before) << "saved in place, not atomically";
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(Acl(file), acl);
  EXPECT_EQ(StatOf(file).st_mode, mode);
  char value[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "host");
}

// A file with a second name is written in place, so that both names keep showing one file.
TEST_F(SaveMetadata, FileWithAnotherHardLinkIsWrittenInPlace) {
  const fs::path other = temp.path() / "other-name.xml";
  fs::create_hard_link(file, other);
  const ino_t before = StatOf(file).st_ino;
  ASSERT_TRUE(Save("new"));
  EXPECT_EQ(StatOf(file).st_ino, before);
  EXPECT_EQ(StatOf(file).st_nlink, 2u);
  EXPECT_EQ(ReadBytes(other), "new");
  EXPECT_FALSE(fs::exists(temp.path() / "UserSetting.xml.tmp"));
}

// A file bind-mounted over the settings file cannot be renamed over (EBUSY): it is written in
// place, and what it shows is the new bytes.
TEST_F(SaveMetadata, FileMountedOnItsOwnIsWrittenInPlace) {
  const fs::path volume = temp.path() / "volume.xml";
  WriteBytes(volume, "old");
  if (mount(volume.c_str(), file.c_str(), "none", MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "bind mounts need root here";
  const bool saved = Save("new contents");
  const std::string shown = ReadBytes(file);
  umount(file.c_str());
  EXPECT_TRUE(saved);
  EXPECT_EQ(shown, "new contents");
  EXPECT_EQ(ReadBytes(volume), "new contents");
  EXPECT_FALSE(fs::exists(temp.path() / "UserSetting.xml.tmp"));
}

// The time a save leaves on the file lies a nanosecond before the one its writes gave it, so
// that a later write, even within the same tick of the clock that stamps files, gives another.
TEST_F(SaveMetadata, SavedFileKeepsAWriteTimeJustBeforeItsWrites) {
  const int fd = open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  const struct stat written = StatOf(file);
  const int64_t stamp = os::BackdateLastWrite(static_cast<os::FileHandle>(fd));
  close(fd);
  const int64_t natural = written.st_mtim.tv_sec * INT64_C(1000000000) + written.st_mtim.tv_nsec;
  EXPECT_EQ(stamp, natural - 1);
  const struct stat after = StatOf(file);
  EXPECT_EQ(after.st_mtim.tv_sec * INT64_C(1000000000) + after.st_mtim.tv_nsec, stamp);
}
