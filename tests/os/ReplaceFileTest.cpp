// Replacing a file's contents whole: never half-written, nothing left behind.
#include <gtest/gtest.h>

#include <cstdio>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

class ReplaceFile : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path target = temp.path() / "settings.xml";
};

}  // namespace

TEST_F(ReplaceFile, WritesExactBytesToANewFile) {
  const std::string bytes("\xEF\xBB\xBF<a>\r\n\0</a>", 13);
  ASSERT_TRUE(os::ReplaceFileContents(ToWide(target), bytes, false));
  EXPECT_EQ(ReadBytes(target), bytes);
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ReplaceFile, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
  WriteBytes(target, std::string(1000, 'o'));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms before = fs::status(target).permissions();
  ASSERT_TRUE(os::ReplaceFileContents(ToWide(target), "new", false));
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), before);
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ReplaceFile, RefusesAReadOnlyTargetAndLeavesItUnchanged) {
  WriteBytes(target, "old");
  MakeReadOnly(target);
  EXPECT_FALSE(os::ReplaceFileContents(ToWide(target), "new", false));
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_TRUE(IsReadOnly(target));
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ReplaceFile, FailsInAMissingFolder) {
  EXPECT_FALSE(
      os::ReplaceFileContents(ToWide(temp.path() / "missing" / "settings.xml"), "x", false));
  EXPECT_TRUE(Names(temp.path()).empty());
}

TEST_F(ReplaceFile, KeepsASymbolicLinkAndReplacesTheFileItNames) {
  const fs::path real = temp.path() / "real.xml";
  WriteBytes(real, "old");
  std::error_code error;
  fs::create_symlink(real, target, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ASSERT_TRUE(os::ReplaceFileContents(ToWide(target), "new", false));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(ReadBytes(real), "new");
  EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{"real.xml", "settings.xml"}));
}

// The C runtime's fopen shares a file for reading and writing but not for deletion, which
// stops a rename over it on Windows: the save then writes the file in place.
TEST_F(ReplaceFile, WritesWhileAReaderHoldsTheFileWithoutDeleteSharing) {
  WriteBytes(target, "an older and longer content");
  std::FILE* reader = std::fopen(target.string().c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(os::ReplaceFileContents(ToWide(target), "new", false));
  std::fclose(reader);
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"});
}

// Names made from a settings path (its temporary file, its lock, its kept copies) are longer
// than the path; they must work for every path of up to 260 characters.
TEST_F(ReplaceFile, WorksForA260CharacterPath) {
  const WideString folder = ToWide(temp.path()) + os::kPathSeparator +
                            WideString(260 - ToWide(temp.path()).size() - 14, 'd');
  const WideString path = folder + os::kPathSeparator + W("settings.xml");
  ASSERT_EQ(path.size(), 260u);
  ASSERT_TRUE(os::CreateFolder(folder));
  ASSERT_TRUE(os::ReplaceFileContents(path, "first", false));
  os::FileLock lock;
  ASSERT_EQ(os::LockSettingsFile(path, true, lock), os::LockResult::Locked);
  EXPECT_TRUE(os::ReplaceFileContents(lock, "second", true));
  EXPECT_TRUE(os::KeepCopy(lock, W(".corrupt-1000"), "kept"));
  EXPECT_TRUE(os::RecreateFile(lock, "third"));
  os::UnlockSettingsFile(lock);
  std::string contents;
  ASSERT_TRUE(os::ReadWholeFile(path, contents));
  EXPECT_EQ(contents, "third");
  ASSERT_TRUE(os::ReadWholeFile(path + W(".corrupt-1000"), contents));
  EXPECT_EQ(contents, "kept");
  EXPECT_FALSE(os::ReadWholeFile(path + W(".tmp"), contents));
  EXPECT_TRUE(os::LastErrorIsNotFound());
}
