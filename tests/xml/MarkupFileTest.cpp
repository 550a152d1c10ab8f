// Loading from and saving to files: bytes kept exactly, failures leave things as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "support/TestFiles.h"
#include "xml/MarkupSTL.h"

namespace {

class MarkupFile : public ::testing::Test {
 protected:
  // The path of a file in the folder, as UTF-8 text.
  std::string PathOf(const std::string& name) const { return (temp.path() / name).u8string(); }
  static fs::path Native(const std::string& utf8) { return fs::u8path(utf8); }

  TempFolder temp;
};

TEST_F(MarkupFile, LoadKeepsEveryByteAndStartsAtTop) {
  const std::string bytes = kDefaultFileBytes + "\r\n<!-- after -->\n";
  WriteBytes(Native(PathOf("s.xml")), bytes);
  CMarkupSTL doc;
  ASSERT_TRUE(doc.Load(PathOf("s.xml").c_str())) << doc.GetError();
  EXPECT_EQ(doc.GetDoc(), bytes);
  EXPECT_TRUE(doc.IsWellFormed());
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_TRUE(doc.FindElem("vexadoc"));
}

TEST_F(MarkupFile, LoadFailureLeavesDocumentEmpty) {
  WriteBytes(Native(PathOf("empty.xml")), "");
  WriteBytes(Native(PathOf("text.xml")), "no element here");
  WriteBytes(Native(PathOf("broken.xml")), "<vexadoc><a></vexadoc>");
  for (const char* name : {"missing.xml", "empty.xml", "text.xml", "broken.xml"}) {
    CMarkupSTL doc = Parsed(kDefaultFileBytes);
    ASSERT_TRUE(doc.FindElem("vexadoc"));
    EXPECT_FALSE(doc.Load(PathOf(name).c_str())) << name;
    EXPECT_EQ(doc.GetDoc(), "") << name;
    EXPECT_FALSE(doc.IsWellFormed()) << name;
    EXPECT_NE(doc.GetError(), "") << name;
    EXPECT_EQ(doc.GetTagName(), "") << name;
  }
  // The platform's error code for a missing file is 2 on both: ENOENT, ERROR_FILE_NOT_FOUND.
  CMarkupSTL doc;
  EXPECT_FALSE(doc.Load(PathOf("missing.xml").c_str()));
  EXPECT_EQ(doc.GetError(), "the file cannot be read (system error 2)");
}

TEST_F(MarkupFile, NullPathFails) {
  CMarkupSTL doc = Parsed(kDefaultFileBytes);
  EXPECT_FALSE(doc.Save(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(doc.Save(static_cast<const WideChar*>(nullptr)));
  EXPECT_FALSE(doc.Load(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(doc.Load(static_cast<const WideChar*>(nullptr)));
  EXPECT_EQ(doc.GetDoc(), "");
}

TEST_F(MarkupFile, SaveWritesWholeTextByteForByte) {
  CMarkupSTL doc = Parsed(kDefaultFileBytes);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.AddChildElem("Net"));
  const std::string path = PathOf("s.xml");
  WriteBytes(Native(path), "an older and longer file content that must go entirely");
  ASSERT_TRUE(doc.Save(path.c_str()));
  EXPECT_EQ(ReadBytes(Native(path)), SettingsFile("<Net/>\r\n"));
  // A file of the host's own gets no lock file, and no temporary file stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// A host's own document, saved where no file was yet and over one of its own: the folder then
// holds that file alone, with the document's bytes.
TEST_F(MarkupFile, SaveOfHostsOwnDocumentLeavesNothingBesideIt) {
  struct Case {
    const char* name;
    bool existing;
  };
  const Case cases[] = {{"new.xml", false}, {"existing.xml", true}, {"Stamm Daten.cfg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    const fs::path path = folder.path() / c.name;
    if (c.existing) WriteBytes(path, "<old/>");
    ASSERT_TRUE(Parsed(kDefaultFileBytes).Save(ToWide(path).c_str()));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{c.name});
    EXPECT_EQ(ReadBytes(path), kDefaultFileBytes);
  }
}

TEST_F(MarkupFile, SaveAndLoadThroughWidePathOutsideAscii) {
  const std::string path = PathOf("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.xml");
  const CMarkupSTL doc = Parsed(kDefaultFileBytes);
  ASSERT_TRUE(doc.Save(W(path).c_str()));
  EXPECT_EQ(ReadBytes(Native(path)), kDefaultFileBytes);
  CMarkupSTL loaded;
  ASSERT_TRUE(loaded.Load(W(path).c_str()));
  EXPECT_EQ(loaded.GetDoc(), kDefaultFileBytes);
}

TEST_F(MarkupFile, SaveToReadOnlyFileFailsAndKeepsIt) {
  const std::string path = PathOf("s.xml");
  WriteBytes(Native(path), "old");
  MakeReadOnly(Native(path));
  EXPECT_FALSE(Parsed(kDefaultFileBytes).Save(path.c_str()));
  EXPECT_EQ(ReadBytes(Native(path)), "old");
}

TEST_F(MarkupFile, SaveIntoMissingFolderFails) {
  const std::string path = PathOf("missing") + "/s.xml";
  EXPECT_FALSE(Parsed(kDefaultFileBytes).Save(path.c_str()));
  EXPECT_FALSE(fs::exists(Native(PathOf("missing"))));
}

}  // namespace
