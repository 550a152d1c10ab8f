// Writing a setting: exact file bytes after each write, limits, and the file's state on disk.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

// The cases write through Set, which turns UTF-8 test text into UTF-16, and check three things
// afterwards: the exact bytes of the file, the messages the recording host kept, and the value
// that Get reads back. The type argument chooses the document, 0 for the system file and 1 for the
// user file. Message comparisons are exact lists, so an unexpected extra message fails a case;
// where earlier calls may have logged, the log is cleared first.
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";

class ServiceWrite : public ServiceFixture {
 protected:
  bool Set(const std::string& module, const std::string& item, const std::string& value,
           int32_t type = 1) {
    return service->SetUserSetting(W(module).c_str(), W(item).c_str(), W(value).c_str(), type);
  }
  // The buffer holds 300 units, enough for the longest value written here, 260 units, and its
  // terminator. A return of 0 becomes a marker text, so that a failed read cannot pass for a
  // setting whose value is empty.
  WideString Get(const std::string& module, const std::string& item, int32_t type = 1) {
    WideChar buffer[300] = {};
    if (service->GetSysSetting(W(module).c_str(), W(item).c_str(), buffer, 300, type) == 0)
      return CFP_WIDE("<failed>");
    return buffer;
  }
};

}  // namespace

TEST_F(ServiceWrite, EachWriteChangesOnlyItsElementInTheFile) {
  struct Step {
    const char *module, *item, *value;
    std::string body;
  };
  // The steps build on each other, and each body is the whole content expected after its step. An
  // empty value for a new item gives <Empty/>, while emptying an item that had text leaves
  // <Empty></Empty>.
  const Step steps[] = {
      {"Net", "Port", "80", "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"},
      {"Net", "Host", "a<b", "<Net>\r\n<Port>80</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"},
      {"Net", "Port", "443", "<Net>\r\n<Port>443</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"},
      {"Ui", "Empty", "",
       "<Net>\r\n<Port>443</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"
       "<Ui>\r\n<Empty/>\r\n</Ui>\r\n"},
      {"Ui", "Empty", "x&y>z",
       "<Net>\r\n<Port>443</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"
       "<Ui>\r\n<Empty>x&amp;y&gt;z</Empty>\r\n</Ui>\r\n"},
      {"Ui", "Empty", "",
       "<Net>\r\n<Port>443</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"
       "<Ui>\r\n<Empty></Empty>\r\n</Ui>\r\n"},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(Set(step.module, step.item, step.value)) << step.item << "=" << step.value;
    EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(step.body)) << step.item << "=" << step.value;
    EXPECT_EQ(Get(step.module, step.item), W(step.value));
  }
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ServiceWrite, KeepsEveryByteOutsideTheEditedElement) {
  // The input differs from what the service writes itself: single quotes, bare line feeds, a
  // comment, an attribute, repeated elements and text after the root. Only the first Port of the
  // first Net may change, from <Port/> to <Port>1</Port>; writing the document out afresh in the
  // service's own layout would show here.
  const std::string before =
      "<?xml version='1.0'?>\n<!-- kept -->\n<vexadoc>\n  <Net a=\"1\">\n    <Port/>\n"
      "    <Port>second</Port>\n  </Net>\n  <Net><Port>other</Port></Net>\n</vexadoc>\ntail";
  StartWith(std::nullopt, before);
  ASSERT_TRUE(Set("Net", "Port", "1"));
  const std::string after =
      "<?xml version='1.0'?>\n<!-- kept -->\n<vexadoc>\n  <Net a=\"1\">\n    <Port>1</Port>\n"
      "    <Port>second</Port>\n  </Net>\n  <Net><Port>other</Port></Net>\n</vexadoc>\ntail";
  EXPECT_EQ(ReadBytes(UserFile()), after);
}

TEST_F(ServiceWrite, ItemWithChildElementsIsNotReplaced) {
  // Port holds an element, so putting text in its place would lose <x/>.
  const std::string file = SettingsFile("<Net><Port><x/></Port><Host>h</Host></Net>\r\n");
  StartWith(std::nullopt, file);
  EXPECT_FALSE(Set("Net", "Port", "80"));
  EXPECT_EQ(Messages(), (Log{{2, "SetChildData() failed!"}}));
  EXPECT_EQ(ReadBytes(UserFile()), file);
  // The stored document's position is back at the top, so reads find their settings.
  EXPECT_EQ(Get("Net", "Host"), W("h"));
}

TEST_F(ServiceWrite, SystemTypeWritesTheSystemFileAndOtherTypesNothing) {
  EXPECT_TRUE(Set("Net", "Port", "80", 0));
  EXPECT_EQ(ReadBytes(SysFile()), SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  // Type 2 stands for neither file, and the refusal shows as a failed element lookup. The exact
  // list also proves that the type 0 write above logged nothing.
  EXPECT_FALSE(Set("Net", "Port", "80", 2));
  EXPECT_EQ(Messages(), (Log{{2, "FindElem() failed!"}}));
}

TEST_F(ServiceWrite, ChecksNamesValuesAndLimitsInOrder) {
  std::string euros260;  // 260 UTF-16 units, 780 UTF-8 bytes
  for (int i = 0; i < 260; ++i) euros260 += "\xE2\x82\xAC";
  std::string emoji130;  // 130 characters outside the BMP: 260 UTF-16 units
  for (int i = 0; i < 130; ++i) emoji130 += "\xF0\x9F\x98\x80";
  // Module, item and value all sit exactly on the limit of 260, which counts UTF-16 units and
  // neither bytes nor characters. The refused cases below go one unit over it.
  EXPECT_TRUE(Set(std::string(260, 'm'), std::string(260, 'i'), euros260));
  EXPECT_TRUE(Set("Limits", "Emoji", emoji130));
  EXPECT_EQ(Get("Limits", "Emoji"), W(emoji130));
  // These are neighbours of refused characters: tab, line feed and carriage return are the only
  // controls below the space that XML 1.0 allows, U+FFFD comes just before U+FFFE, and U+10000
  // just after U+FFFF.
  const std::string allowedEdges = "\t\n\r \xEF\xBF\xBD \xF0\x90\x80\x80";  // U+FFFD, U+10000
  EXPECT_TRUE(Set("Limits", "Edges", allowedEdges));
  EXPECT_EQ(Get("Limits", "Edges"), W(allowedEdges));
  EXPECT_TRUE(Messages().empty());

  struct Case {
    std::string module, item, value;
  };
  const Case refused[] = {
      {"", "i", "v"},
      {"m", "", "v"},
      {std::string(261, 'm'), "i", "v"},
      {"m", std::string(261, 'i'), "v"},
      {"m", "i", euros260 + "x"},
      {"m", "i", emoji130 + "x"},
      {"bad name", "i", "v"},
      {"m", "<i>", "v"},
      // Characters that XML 1.0 does not allow would leave a file that no XML reader takes.
      {"m", "i",
       "a\x01"
       "b"},
      {"m", "i", "\x08"},
      {"m", "i", "\x0B"},
      {"m", "i", "\x0C"},
      {"m", "i", "\x1F"},
      {"m", "i", "\xEF\xBF\xBE"},  // U+FFFE
      {"m", "i", "\xEF\xBF\xBF"},  // U+FFFF
  };
  // Taken after the accepted writes, so the comparison at the end shows that no refused call
  // touched the file.
  const std::string file = ReadBytes(UserFile());
  for (const Case& c : refused) {
    // Clearing in each round ties exactly one message to each refusal.
    host.log.Clear();
    EXPECT_FALSE(Set(c.module, c.item, c.value)) << c.module << "/" << c.item;
    EXPECT_EQ(Messages(), (Log{{2, kBadName}})) << c.module << "/" << c.item;
  }
  host.log.Clear();
  // A null value has a message of its own, while a null name is reported like an empty one.
  EXPECT_FALSE(service->SetUserSetting(CFP_WIDE("m"), CFP_WIDE("i"), nullptr, 1));
  EXPECT_FALSE(service->SetUserSetting(nullptr, CFP_WIDE("i"), CFP_WIDE("v"), 1));
  EXPECT_EQ(Messages(), (Log{{2, "SetUserSetting() exception!"}, {2, kBadName}}));
  EXPECT_EQ(ReadBytes(UserFile()), file);
}

TEST_F(ServiceWrite, ReadOnlyFileIsMadeWritableAndWritten) {
  // The file is already there, because starting the service creates it.
  MakeReadOnly(UserFile());
  EXPECT_TRUE(Set("Net", "Port", "80"));
  EXPECT_FALSE(IsReadOnly(UserFile()));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
}

TEST_F(ServiceWrite, FileDeletedAfterLoadingIsWrittenAnewWhole) {
  ASSERT_TRUE(Set("Net", "Port", "80"));
  fs::remove(UserFile());
  EXPECT_TRUE(Set("Net", "Host", "h"));
  // Port comes back although its file is gone: the write saves the whole document held in memory,
  // not just the new item.
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Host>h</Host>\r\n</Net>\r\n"));
}

TEST_F(ServiceWrite, FailedSaveKeepsTheStoredDocumentAndTheFile) {
  ASSERT_TRUE(Set("Net", "Port", "80"));
  // A folder where the file was: nothing can replace it.
  fs::remove(UserFile());
  fs::create_directory(UserFile());
  host.log.Clear();
  EXPECT_FALSE(Set("Net", "Port", "443"));
  // A new module is refused the same way.
  EXPECT_FALSE(Set("Mail", "Server", "m"));
  EXPECT_EQ(Messages(), (Log{{2, "Save() failed !"}, {2, "Save() failed !"}}));
  // A refused save must not leave memory ahead of the disk, so the read still gives 80 and not
  // 443.
  EXPECT_EQ(Get("Net", "Port"), W("80"));
  CMarkupSTL stored;
  service->GetConfigDoc(1, stored);
  // The whole text is compared as well, since a leftover Mail module would not show in a read of
  // Port.
  EXPECT_EQ(stored.GetDoc(), SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
  EXPECT_TRUE(fs::is_directory(UserFile()));
}

TEST_F(ServiceWrite, WritesNonAsciiNamesAndValuesInUtf8) {
  // The letters ü and ä are allowed in XML names, so they stand in the tags as plain UTF-8 bytes.
  EXPECT_TRUE(Set("M\xC3\xBCnze", "W\xC3\xA4hrung", "\xE2\x82\xAC \xE4\xB8\xAD"));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<M\xC3\xBCnze>\r\n<W\xC3\xA4hrung>\xE2\x82\xAC \xE4\xB8\xAD"
                         "</W\xC3\xA4hrung>\r\n</M\xC3\xBCnze>\r\n"));
}

TEST_F(ServiceWrite, UnloadedDocumentCannotBeWritten) {
  // The file is well-formed XML, but its root is not vexadoc, so no system document is loaded and
  // a write has nothing to edit.
  StartWith("<other/>", std::nullopt);
  EXPECT_FALSE(Set("Net", "Port", "80", 0));
  EXPECT_EQ(Messages(), (Log{{2, "System file is empty!"}}));
}
