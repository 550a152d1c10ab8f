// A settings file shared with other processes: a change of a file starts from what the file
// holds, and a file that another process broke is left as it is. Another process is played
// here by writing the file directly; tests/service/ServiceProcessesTest.cpp runs real ones.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

const std::string kPortOnly = "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n";
const std::string kPortAndHost = "<Net>\r\n<Port>80</Port>\r\n<Host>h</Host>\r\n</Net>\r\n";

class ServiceSharedFile : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(SettingsFile(kPortOnly), SettingsFile(kPortOnly));
  }
  bool Set(const char* item, const char* value, int32_t type = 1) {
    return service->SetUserSetting(CFP_WIDE("Net"), W(item).c_str(), W(value).c_str(), type);
  }
  bool Del(const char* item, int32_t type = 1) {
    return service->DelSysSetting(CFP_WIDE("Net"), W(item).c_str(), type);
  }
  uint32_t SizeOf(const char* item, int32_t type = 1) {
    return service->GetSysSetting(CFP_WIDE("Net"), W(item).c_str(), nullptr, 0, type);
  }
};

}  // namespace

TEST_F(ServiceSharedFile, WriteStartsFromTheFileAnotherProcessChanged) {
  WriteBytes(UserFile(), SettingsFile(kPortAndHost));
  EXPECT_EQ(SizeOf("Host"), 0u);  // reads stay in memory
  host.log.Clear();
  EXPECT_TRUE(Set("Mode", "m"));
  EXPECT_EQ(Messages(), (Log{{4, "User file changed on disk, reloaded!"}}));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Host>h</Host>\r\n"
                                                "<Mode>m</Mode>\r\n</Net>\r\n"));
  EXPECT_EQ(SizeOf("Host"), 2u);
  host.log.Clear();
  EXPECT_TRUE(Set("Mode", "n"));  // the file is as this process left it: no reload
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ServiceSharedFile, RemovalStartsFromTheFileAnotherProcessChanged) {
  WriteBytes(SysFile(), SettingsFile(kPortAndHost));
  host.log.Clear();
  EXPECT_TRUE(Del("Port", 0));
  EXPECT_EQ(Messages(), (Log{{4, "System file changed on disk, reloaded!"}}));
  EXPECT_EQ(ReadBytes(SysFile()), SettingsFile("<Net>\r\n<Host>h</Host>\r\n</Net>\r\n"));
  EXPECT_EQ(SizeOf("Host", 0), 2u);
  EXPECT_EQ(SizeOf("Port", 0), 0u);
}

TEST_F(ServiceSharedFile, FileThatNoLongerLoadsFailsTheChangeAndStaysUntouched) {
  for (const std::string& broken : {std::string("garbage"), std::string("<other/>"),
                                    SettingsFile("<Net>\r\n<Port>80</Net>\r\n")}) {
    WriteBytes(UserFile(), broken);
    host.log.Clear();
    EXPECT_FALSE(Set("Port", "443")) << broken;
    EXPECT_FALSE(Del("Port")) << broken;
    EXPECT_EQ(Messages(), (Log{{2, "FindElem() failed!"}, {2, "FindElem() failed!"}})) << broken;
    EXPECT_EQ(ReadBytes(UserFile()), broken);
    EXPECT_EQ(SizeOf("Port"), 3u);  // memory keeps the last good document
  }
}

// A document handed in without a save is what the next write starts from, as long as the
// file has not changed since.
TEST_F(ServiceSharedFile, DocumentHandedInIsKeptWhileTheFileIsUnchanged) {
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc(SettingsFile("<Ui>\r\n</Ui>\r\n").c_str()));
  service->SetConfigDoc(1, doc);
  EXPECT_TRUE(Set("Port", "1"));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Ui>\r\n</Ui>\r\n<Net>\r\n<Port>1</Port>\r\n</Net>\r\n"));
}

// A document handed in is the host's choice: a file that another process changed before the
// next write does not replace it; that write saves it with its own change.
TEST_F(ServiceSharedFile, DocumentHandedInIsSavedEvenWhenTheFileChanged) {
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc(SettingsFile("<Ui>\r\n</Ui>\r\n").c_str()));
  service->SetConfigDoc(1, doc);
  WriteBytes(UserFile(), SettingsFile(kPortAndHost));
  host.log.Clear();
  EXPECT_TRUE(Set("Port", "1"));
  EXPECT_EQ(Messages(), Log());
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Ui>\r\n</Ui>\r\n<Net>\r\n<Port>1</Port>\r\n</Net>\r\n"));
  // Saved, it is the file's again: the next change of another process is loaded.
  WriteBytes(UserFile(), SettingsFile(kPortAndHost));
  EXPECT_TRUE(Set("Port", "2"));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Net>\r\n<Port>2</Port>\r\n<Host>h</Host>\r\n</Net>\r\n"));
}
