// Windows' sharing of open files: a file held open without sharing by another handle can be
// neither prepared nor saved.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

class OsSharing : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path file = temp.path() / "settings.xml";
};

}  // namespace

TEST_F(OsSharing, SecondExclusiveOpenFailsWhileTheFirstIsOpen) {
  os::FileHandle first = os::OpenExclusive(ToWide(file));
  ASSERT_NE(first, os::kInvalidFile);
  EXPECT_EQ(os::OpenExclusive(ToWide(file)), os::kInvalidFile);
  EXPECT_TRUE(os::CloseFile(first));
  os::FileHandle again = os::OpenExclusive(ToWide(file));
  EXPECT_NE(again, os::kInvalidFile);
  os::CloseFile(again);
}

TEST_F(OsSharing, SaveFailsWhileTheFileIsHeldOpenWithoutSharing) {
  WriteBytes(file, "old");
  os::FileHandle held = os::OpenExclusive(ToWide(file));
  ASSERT_NE(held, os::kInvalidFile);
  EXPECT_FALSE(os::ReplaceFileContents(ToWide(file), "new", false));
  os::CloseFile(held);
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_FALSE(fs::exists(temp.path() / "settings.xml.tmp"));
}
