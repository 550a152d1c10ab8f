// Settings files in UTF-16 with their byte order mark: loaded as UTF-8 text, and written in
// UTF-8 by the next change, with a declaration that says so.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "support/Utf16SettingsBytes.h"
#include "xml/MarkupSTL.h"

namespace {

struct Fixture {
  const char* name;
  std::string bytes;
  std::string quote;
};
const Fixture kFixtures[] = {
    {"little endian", Bytes(kUtf16LeFile), "\""},
    {"big endian", Bytes(kUtf16BeFile), "'"},
};

// é and U+1F600 as the interface gives them.
const WideString kValue = {0xE9, 0xD83D, 0xDE00};

class ServiceUtf16File : public ServiceFixture {
 protected:
  WideString ReadP(int32_t type) {
    WideChar buffer[8] = {};
    if (service->GetSysSetting(CFP_WIDE("N"), CFP_WIDE("P"), buffer, 8, type) == 0)
      return CFP_WIDE("<failed>");
    return buffer;
  }
  std::string Memory(int32_t type) {
    CMarkupSTL doc;
    service->GetConfigDoc(type, doc);
    return doc.GetDoc();
  }
};

}  // namespace

TEST_F(ServiceUtf16File, LoadsAndIsWrittenInUtf8AtTheNextChange) {
  for (const Fixture& f : kFixtures) {
    for (int32_t type : {0, 1}) {
      SCOPED_TRACE(std::string(f.name) + ", type " + std::to_string(type));
      const fs::path file = type == 0 ? SysFile() : UserFile();
      StartWith(type == 0 ? std::optional<std::string>(f.bytes) : std::nullopt,
                type == 1 ? std::optional<std::string>(f.bytes) : std::nullopt);
      EXPECT_EQ(fs::path(service->GetConfigFilePath(type)), file);
      EXPECT_EQ(ReadP(type), kValue);
      EXPECT_EQ(Memory(type), Utf16FileInUtf8(f.quote, ""));
      EXPECT_EQ(ReadBytes(file), f.bytes);  // a load writes nothing
      EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
      ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("N"), CFP_WIDE("Q"), CFP_WIDE("1"), type));
      EXPECT_EQ(ReadBytes(file), Utf16FileInUtf8(f.quote, "<Q>1</Q>\r\n"));
      ASSERT_TRUE(service->DelSysSetting(CFP_WIDE("N"), CFP_WIDE("Q"), type));
      EXPECT_EQ(ReadBytes(file), Utf16FileInUtf8(f.quote, ""));
      EXPECT_TRUE(Messages().empty());  // no change by another process is taken for one
      Restart();
      EXPECT_EQ(ReadP(type), kValue);
    }
  }
}

// Another process that saves the file in UTF-16 is read through the same conversion before
// the next change.
TEST_F(ServiceUtf16File, FileChangedToUtf16ByAnotherProcessIsLoadedAgainBeforeAChange) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    StartWith(std::nullopt, std::nullopt);
    WriteBytes(UserFile(), f.bytes);
    ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("N"), CFP_WIDE("Q"), CFP_WIDE("1"), 1));
    EXPECT_EQ(Messages(), (Log{{4, "User file changed on disk, reloaded!"}}));
    EXPECT_EQ(ReadBytes(UserFile()), Utf16FileInUtf8(f.quote, "<Q>1</Q>\r\n"));
    EXPECT_EQ(ReadP(1), kValue);
  }
}

// Bytes after a UTF-16 mark that are no UTF-16 do not parse: the user file is kept and
// rebuilt, the system file left, as any file that does not parse.
TEST_F(ServiceUtf16File, MalformedUtf16IsAFileThatDoesNotParse) {
  const std::string little = Bytes(kUtf16LeFile);
  const std::string malformed[] = {
      little + Bytes("\x0A"),                                          // an odd count of bytes
      little.substr(0, 124) + Bytes("\x3D\xD8") + little.substr(128),  // a lead surrogate alone
      little.substr(0, 124) + Bytes("\x00\xDE\x3D\xD8") + little.substr(128),  // a reversed pair
  };
  for (const std::string& bytes : malformed) {
    StartWith(bytes, bytes);
    EXPECT_EQ(service->GetConfigFilePath(0), "");
    EXPECT_EQ(ReadBytes(SysFile()), bytes);
    EXPECT_EQ(ReadBytes(UserFile().string() + ".corrupt"), bytes);
    EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  }
}
