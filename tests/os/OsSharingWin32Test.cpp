// Windows' sharing of open files: a file held open without sharing by another handle cannot be
// saved, and the save leaves it as it was.
#include <gtest/gtest.h>
#include <windows.h>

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

TEST_F(OsSharing, SaveFailsWhileTheFileIsHeldOpenWithoutSharing) {
  WriteBytes(file, "old");
  HANDLE held = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(os::ReplaceFileContents(ToWide(file), "new", false));
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_FALSE(fs::exists(temp.path() / "settings.xml.tmp"));
}
