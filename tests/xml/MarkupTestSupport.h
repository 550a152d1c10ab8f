// Helpers shared by the document class tests: documents built from text, and a folder of
// their own for file tests.
#ifndef CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H
#define CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xml/MarkupSTL.h"

// The 64 bytes of a new settings file.
inline const std::string kDefaultDoc =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n</vexadoc>";

// A document parsed from text; the test fails when the text does not parse.
inline CMarkupSTL Parsed(const std::string& text) {
  CMarkupSTL doc;
  EXPECT_TRUE(doc.SetDoc(text.c_str())) << doc.GetError() << " in: " << text;
  return doc;
}

// A document whose main position is the named root and whose child position is the root's
// first child of the given name (none for an empty name).
inline CMarkupSTL AtChild(const std::string& text, const char* root, const char* child) {
  CMarkupSTL doc = Parsed(text);
  EXPECT_TRUE(doc.FindElem(root));
  if (*child != '\0') {
    EXPECT_TRUE(doc.FindChildElem(child));
  }
  return doc;
}

// Every element in document order as "<name>data", with "</>" after its children: a picture
// of the index that two documents of the same text must share.
inline std::string Outline(CMarkupSTL doc) {
  doc.ResetPos();
  std::string out;
  for (;;) {
    if (doc.FindElem()) {
      out += "<" + doc.GetTagName() + ">" + doc.GetData();
      doc.IntoElem();
    } else if (doc.OutOfElem()) {
      out += "</>";
    } else {
      return out;
    }
  }
}

// Passes when the document holds exactly the expected bytes and its index is the one that a
// fresh parse of those bytes gives.
inline ::testing::AssertionResult HasText(const CMarkupSTL& doc, const std::string& expected) {
  if (doc.GetDoc() != expected) {
    return ::testing::AssertionFailure()
           << "text is\n" << ::testing::PrintToString(doc.GetDoc()) << "\nexpected\n"
           << ::testing::PrintToString(expected);
  }
  CMarkupSTL fresh;
  fresh.SetDoc(expected.c_str());
  if (Outline(doc) != Outline(fresh)) {
    return ::testing::AssertionFailure() << "index " << Outline(doc) << "\nafter a fresh parse "
                                         << Outline(fresh);
  }
  return ::testing::AssertionSuccess();
}

// A fresh, empty folder under the system's temporary folder, removed with its contents after
// the test.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::filesystem::temp_directory_path() /
               (std::string("cfp_markup_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(m_folder);
    ASSERT_TRUE(std::filesystem::create_directories(m_folder));
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_folder, ignored);
  }
  // The path of a file in the folder, as UTF-8 text.
  std::string PathOf(const std::string& name) const { return (m_folder / name).u8string(); }

  std::filesystem::path m_folder;
};

#endif
