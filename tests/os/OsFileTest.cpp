// The file operations the service finds and reads its files with.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

class OsFile : public ::testing::Test {
 protected:
  // Must stay declared before file, whose initializer calls temp.path(): members are initialized
  // in declaration order.
  TempFolder temp;
  fs::path file = temp.path() / "f.xml";
};

}  // namespace

TEST_F(OsFile, FolderCreationAndRemoval) {
  EXPECT_TRUE(os::CreateFolder(ToWide(temp.path() / "sub")));
  EXPECT_TRUE(fs::is_directory(temp.path() / "sub"));
  EXPECT_FALSE(os::CreateFolder(ToWide(temp.path() / "no" / "sub")));  // one level only
  WriteBytes(file, "x");
  EXPECT_TRUE(os::RemoveFile(ToWide(file)));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(OsFile, ReadsAWholeFileAndFailsOnAMissingOne) {
  const std::string bytes(200000, 'z');
  WriteBytes(file, bytes);
  std::string read;
  ASSERT_TRUE(os::ReadWholeFile(ToWide(file), read));
  EXPECT_EQ(read, bytes);
  // The string still holds the 200000 bytes of the read above, so finding it empty afterwards
  // shows that a failed read clears its output instead of leaving old contents.
  EXPECT_FALSE(os::ReadWholeFile(ToWide(temp.path() / "missing"), read));
  EXPECT_TRUE(read.empty());
}
