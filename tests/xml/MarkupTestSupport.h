// Helpers shared by the document class tests: documents built from text, and whether an edited
// document holds exactly the expected text and index.
#ifndef CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H
#define CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "support/SettingsBytes.h"
#include "xml/MarkupSTL.h"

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
    return ::testing::AssertionFailure() << "text is\n"
                                         << ::testing::PrintToString(doc.GetDoc()) << "\nexpected\n"
                                         << ::testing::PrintToString(expected);
  }
  CMarkupSTL fresh;
  fresh.SetDoc(expected.c_str());
  if (Outline(doc) != Outline(fresh)) {
    return ::testing::AssertionFailure()
           << "index " << Outline(doc) << "\nafter a fresh parse " << Outline(fresh);
  }
  return ::testing::AssertionSuccess();
}

#endif
