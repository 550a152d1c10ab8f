// Loading from and saving to files: bytes kept exactly, failures leave things as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MarkupTestSupport.h"
#include "os/Os.h"
#include "xml/MarkupSTL.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WideString Wide(const std::string& utf8) {
  WideString wide;
  EXPECT_TRUE(os::MultiByteToUtf16(utf8.c_str(), 65001, wide));
  return wide;
}

using MarkupFile = TempFolder;

TEST_F(MarkupFile, LoadKeepsEveryByteAndStartsAtTop) {
  const std::string bytes = kDefaultDoc + "\r\n<!-- after -->\n";
  WriteBytes(PathOf("s.xml"), bytes);
  CMarkupSTL doc;
  ASSERT_TRUE(doc.Load(PathOf("s.xml").c_str())) << doc.GetError();
  EXPECT_EQ(doc.GetDoc(), bytes);
  EXPECT_TRUE(doc.IsWellFormed());
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_TRUE(doc.FindElem("vexadoc"));
}

TEST_F(MarkupFile, LoadFailureLeavesDocumentEmpty) {
  WriteBytes(PathOf("empty.xml"), "");
  WriteBytes(PathOf("text.xml"), "no element here");
  WriteBytes(PathOf("broken.xml"), "<vexadoc><a></vexadoc>");
  for (const char* name : {"missing.xml", "empty.xml", "text.xml", "broken.xml"}) {
    CMarkupSTL doc = Parsed(kDefaultDoc);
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
  CMarkupSTL doc = Parsed(kDefaultDoc);
  EXPECT_FALSE(doc.Save(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(doc.Save(static_cast<const WideChar*>(nullptr)));
  EXPECT_FALSE(doc.Load(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(doc.Load(static_cast<const WideChar*>(nullptr)));
  EXPECT_EQ(doc.GetDoc(), "");
}

TEST_F(MarkupFile, SaveWritesWholeTextByteForByte) {
  CMarkupSTL doc = Parsed(kDefaultDoc);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.AddChildElem("Net"));
  const std::string path = PathOf("s.xml");
  WriteBytes(path, "an older and longer file content that must go entirely");
  ASSERT_TRUE(doc.Save(path.c_str()));
  EXPECT_EQ(ReadBytes(path),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n<Net/>\r\n"
            "</vexadoc>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left behind";
}

TEST_F(MarkupFile, SaveAndLoadThroughWidePathOutsideAscii) {
  const std::string path = PathOf("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.xml");
  const CMarkupSTL doc = Parsed(kDefaultDoc);
  ASSERT_TRUE(doc.Save(Wide(path).c_str()));
  EXPECT_EQ(ReadBytes(path), kDefaultDoc);
  CMarkupSTL loaded;
  ASSERT_TRUE(loaded.Load(Wide(path).c_str()));
  EXPECT_EQ(loaded.GetDoc(), kDefaultDoc);
}

TEST_F(MarkupFile, SaveToReadOnlyFileFailsAndKeepsIt) {
  const std::string path = PathOf("s.xml");
  WriteBytes(path, "old");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(Parsed(kDefaultDoc).Save(path.c_str()));
  EXPECT_EQ(ReadBytes(path), "old");
}

TEST_F(MarkupFile, SaveIntoMissingFolderFails) {
  const std::string path = PathOf("missing") + "/s.xml";
  EXPECT_FALSE(Parsed(kDefaultDoc).Save(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(PathOf("missing"))));
}

}  // namespace
