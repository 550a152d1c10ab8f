// The file operations the service prepares its files with.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

class OsFile : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path file = temp.path() / "f.xml";
};

}  // namespace

TEST_F(OsFile, OpenKeepsContentAndCreatesAMissingFile) {
  WriteBytes(file, "0123456789abc");
  os::FileHandle handle = os::OpenExclusive(ToWide(file));
  char head[9] = {};
  uint32_t read = 0;
  ASSERT_TRUE(os::ReadFromFile(handle, head, sizeof head, read));
  EXPECT_EQ(std::string(head, read), "012345678");
  os::CloseFile(handle);

  const fs::path missing = temp.path() / "new.xml";
  handle = os::OpenExclusive(ToWide(missing));
  uint32_t written = 0;
  ASSERT_TRUE(os::WriteToFile(handle, "xy", 2, written));
  EXPECT_EQ(written, 2u);
  os::CloseFile(handle);
  EXPECT_EQ(ReadBytes(missing), "xy");
}

TEST_F(OsFile, ResetAttributesMakesAReadOnlyFileWritable) {
  WriteBytes(file, "x");
  MakeReadOnly(file);
  EXPECT_TRUE(os::ResetAttributes(ToWide(file)));
  EXPECT_FALSE(IsReadOnly(file));
  EXPECT_FALSE(os::ResetAttributes(ToWide(temp.path() / "missing")));
}

TEST_F(OsFile, ExistenceFolderCreationAndRemoval) {
  EXPECT_TRUE(os::PathExists(ToWide(temp.path())));
  EXPECT_FALSE(os::PathExists(ToWide(file)));
  EXPECT_FALSE(os::PathExists(WideString()));
  EXPECT_TRUE(os::CreateFolder(ToWide(temp.path() / "sub")));
  EXPECT_FALSE(os::CreateFolder(ToWide(temp.path() / "no" / "sub")));  // one level only
  WriteBytes(file, "x");
  EXPECT_TRUE(os::PathExists(ToWide(file)));
  EXPECT_TRUE(os::RemoveFile(ToWide(file)));
  EXPECT_FALSE(os::PathExists(ToWide(file)));
}

TEST_F(OsFile, ReadsAWholeFileAndFailsOnAMissingOne) {
  const std::string bytes(200000, 'z');
  WriteBytes(file, bytes);
  std::string read;
  ASSERT_TRUE(os::ReadWholeFile(ToWide(file), read));
  EXPECT_EQ(read, bytes);
  EXPECT_FALSE(os::ReadWholeFile(ToWide(temp.path() / "missing"), read));
  EXPECT_TRUE(read.empty());
}
