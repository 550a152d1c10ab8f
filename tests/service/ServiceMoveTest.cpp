// Moving a settings file: InitSysConfigFile with another path for a loaded document prepares
// and loads that file, which then takes the place of the old one.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"

namespace {

const std::string kElsewhere = SettingsFile("<A>\r\n<B>1</B>\r\n</A>\r\n");

class ServiceMove : public ServiceFixture {
 protected:
  bool Move(const fs::path& path, int32_t type) {
    return service->InitSysConfigFile(ToWide(path).c_str(), type);
  }
  uint32_t SizeOfB(int32_t type) {
    return service->GetSysSetting(CFP_WIDE("A"), CFP_WIDE("B"), nullptr, 0, type);
  }

  TempFolder other;
};

}  // namespace

TEST_F(ServiceMove, LoadedDocumentMovesToAnotherFileAndWritesGoThere) {
  const fs::path moved = other.path() / "Sys.xml";
  WriteBytes(moved, kElsewhere);
  host.log.Clear();
  ASSERT_TRUE(Move(moved, 0));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), moved);
  EXPECT_EQ(SizeOfB(0), 2u);
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("C"), CFP_WIDE("2"), 0));
  EXPECT_EQ(ReadBytes(moved), SettingsFile("<A>\r\n<B>1</B>\r\n<C>2</C>\r\n</A>\r\n"));
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);  // the old file keeps what it held
}

TEST_F(ServiceMove, MissingFileAtTheNewPathIsCreatedInItsNewFolder) {
  const fs::path moved = other.path() / "config" / "UserSetting.xml";
  ASSERT_TRUE(Move(moved, 1));
  EXPECT_EQ(ReadBytes(moved), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), moved);
}

TEST_F(ServiceMove, FailedMoveKeepsThePathAndTheDocument) {
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("B"), CFP_WIDE("x"), 0));
  const fs::path unloadable = other.path() / "Sys.xml";
  WriteBytes(unloadable, "\xEF\xBB\xBF");
  struct Case {
    fs::path path;
    Log log;
  };
  const Case cases[] = {
      {unloadable, {{2, "Init System file failed!"}}},
      {other.path() / "no" / "such" / "Sys.xml", {{2, "Create file failed!"}}},
  };
  for (const Case& c : cases) {
    host.log.Clear();
    EXPECT_FALSE(Move(c.path, 0)) << c.path;
    EXPECT_EQ(Messages(), c.log) << c.path;
    EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());
    EXPECT_EQ(SizeOfB(0), 2u);
  }
  EXPECT_EQ(ReadBytes(unloadable), "\xEF\xBB\xBF");
}

TEST_F(ServiceMove, SamePathKeepsTheLoadedDocument) {
  host.log.Clear();
  EXPECT_TRUE(Move(UserFile(), 1));
  EXPECT_EQ(Messages(), (Log{{4, "User file has been inited!"}}));
}
