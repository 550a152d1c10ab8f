// A settings file in a folder whose name is not UTF-8 is that folder's file: the service writes
// it there and reports its path as the same bytes.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "support/ServiceFixture.h"

using namespace cfp;

using ServicePathsPosix = ServiceFixture;

TEST_F(ServicePathsPosix, SettingsFileInAFolderNamedByBytesThatAreNotUtf8) {
  TempFolder temp;
  const std::string folder = temp.path().string() + "/app-\xFF\xFE";
  fs::create_directory(folder);
  WideString path;
  ASSERT_TRUE(os::MultiByteToUtf16((folder + "/UserSetting.xml").c_str(), 0, path));
  ASSERT_TRUE(service->InitSysConfigFile(path.c_str(), 1));
  EXPECT_TRUE(service->SetUserSetting(u"M", u"I", u"v", 1));
  EXPECT_EQ(service->GetConfigFilePath(1), folder + "/UserSetting.xml");
  EXPECT_EQ(ReadBytes(folder + "/UserSetting.xml"), SettingsFile("<M>\r\n<I>v</I>\r\n</M>\r\n"));
}
