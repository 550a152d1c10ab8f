// Moving a settings file: InitSysConfigFile with another path for a loaded document. A missing
// or empty file there receives the stored document; a file that loads takes its place; a file
// that does not load changes nothing. The stored path names the file the document is in.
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
  // After a move onto the file at path that held kElsewhere: the system document is that file,
  // for its stored path, reads and writes.
  void ExpectSystemDocumentIn(const fs::path& path) {
    EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), path);
    EXPECT_EQ(SizeOfB(0), 2u);
    ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("C"), CFP_WIDE("2"), 0));
    EXPECT_EQ(ReadBytes(path), SettingsFile("<A>\r\n<B>1</B>\r\n<C>2</C>\r\n</A>\r\n"));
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
  ExpectSystemDocumentIn(moved);
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);  // the old file keeps what it held
}

// The settings went with the document once only when the next write came, and that write
// put nothing but its own item into the new file.
TEST_F(ServiceMove, MissingOrEmptyFileReceivesTheStoredDocumentAtOnce) {
  const std::string carried = SettingsFile("<A>\r\n<B>1</B>\r\n</A>\r\n");
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("B"), CFP_WIDE("1"), 1));
  const fs::path empty = other.path() / "Empty.xml";
  WriteBytes(empty, "");
  for (const fs::path& moved : {other.path() / "config" / "UserSetting.xml", empty}) {
    host.log.Clear();
    ASSERT_TRUE(Move(moved, 1)) << moved;
    EXPECT_TRUE(Messages().empty()) << moved;
    EXPECT_EQ(ReadBytes(moved), carried) << moved;
    EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), moved);
    EXPECT_EQ(SizeOfB(1), 2u);
  }
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("C"), CFP_WIDE("2"), 1));
  EXPECT_EQ(ReadBytes(empty), SettingsFile("<A>\r\n<B>1</B>\r\n<C>2</C>\r\n</A>\r\n"));
  EXPECT_EQ(ReadBytes(UserFile()), carried);  // the file moved from keeps what it held
  Restart();                                  // the moved file is what a service loads there
  EXPECT_TRUE(service->InitSysConfigFile(ToWide(empty).c_str(), 1));
  EXPECT_EQ(SizeOfB(1), 2u);
}

// A user file that does not load is not kept and rebuilt when a document moves onto it: the
// move fails and leaves it, the stored path and the document as they were.
TEST_F(ServiceMove, FailedMoveKeepsThePathTheDocumentAndTheFile) {
  const std::string unloadable[] = {"\xEF\xBB\xBF", "plain text", "<a><b></a>", "<other/>"};
  for (int32_t type : {0, 1}) {
    ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("A"), CFP_WIDE("B"), CFP_WIDE("x"), type));
    const fs::path home = type == 0 ? SysFile() : UserFile();
    for (const std::string& bytes : unloadable) {
      const fs::path path = other.path() / "Unloadable.xml";
      WriteBytes(path, bytes);
      host.log.Clear();
      EXPECT_FALSE(Move(path, type)) << bytes;
      EXPECT_EQ(Messages(), (Log{{2, "Init System file failed!"}})) << bytes;
      EXPECT_EQ(ReadBytes(path), bytes);
      EXPECT_FALSE(fs::exists(path.string() + ".corrupt"));
      EXPECT_EQ(fs::path(service->GetConfigFilePath(type)), home);
      EXPECT_EQ(SizeOfB(type), 2u);
    }
    host.log.Clear();
    EXPECT_FALSE(Move(other.path() / "no" / "such" / "Sys.xml", type));
    EXPECT_EQ(Messages(), (Log{{2, "Create file failed!"}}));
    EXPECT_EQ(fs::path(service->GetConfigFilePath(type)), home);
    EXPECT_EQ(SizeOfB(type), 2u);
  }
}

// With all three files present, a document that was not loaded was loaded from the given file
// while the stored path kept naming the old one: reads came from one file, writes went to the
// other and failed.
TEST_F(ServiceMove, UnloadedDocumentTakesThePathOfTheFileItIsLoadedFrom) {
  const std::string otherRoot = "<settings/>";
  StartWith(otherRoot, std::nullopt);
  EXPECT_FALSE(Move(SysFile(), 0));  // the system document stays unloaded, its path stored
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());
  const fs::path loaded = other.path() / "Sys.xml";
  WriteBytes(loaded, kElsewhere);
  host.log.Clear();
  ASSERT_TRUE(Move(loaded, 0));
  EXPECT_TRUE(Messages().empty());
  ExpectSystemDocumentIn(loaded);
  EXPECT_EQ(ReadBytes(SysFile()), otherRoot);
}

TEST_F(ServiceMove, SamePathKeepsTheLoadedDocument) {
  host.log.Clear();
  EXPECT_TRUE(Move(UserFile(), 1));
  EXPECT_EQ(Messages(), (Log{{4, "User file has been inited!"}}));
}
