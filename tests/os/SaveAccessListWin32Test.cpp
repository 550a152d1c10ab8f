// Windows: a save keeps the settings file's access list, which the new file would otherwise take
// from its folder, so that it neither widens nor narrows who may open the file.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

// The file's access list in the security descriptor string language.
std::wstring AccessListOf(const fs::path& file) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL list = nullptr;
  if (GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &list, nullptr, &sd) != ERROR_SUCCESS)
    return L"<unreadable>";
  LPWSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring result = text != nullptr ? text : L"<none>";
  LocalFree(text);
  LocalFree(sd);
  return result;
}

bool SetAccessList(const fs::path& file, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
    return false;
  const bool ok = SetFileSecurityW(file.wstring().c_str(), DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  return ok;
}

}  // namespace

TEST(SaveAccessList, SaveKeepsTheFilesAccessList) {
  TempFolder temp;
  const fs::path file = temp.path() / "settings.xml";
  WriteBytes(file, "old");
  // Everyone may read and write it, which the folder does not pass on.
  ASSERT_TRUE(SetAccessList(file, L"D:P(A;;FA;;;WD)"));
  const std::wstring before = AccessListOf(file);
  WriteBytes(temp.path() / "fresh.xml", "");
  ASSERT_NE(AccessListOf(temp.path() / "fresh.xml"), before) << "the folder gives the same list";
  // Through a lock file: the lock on the settings file itself would keep the file open, and
  // the save would go in place.
  os::FileLock lock;
  ASSERT_EQ(os::LockSettingsFile(ToWide(file), true, lock), os::LockResult::Locked);
  ASSERT_TRUE(os::ReplaceFileContents(lock, "new", false));
  os::UnlockSettingsFile(lock);
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(AccessListOf(file), before);
}
