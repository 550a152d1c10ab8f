// Helpers shared by the document class tests: documents built from text, and whether an edited
// document holds exactly the expected text and index.
#ifndef CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H
#define CONFIGFILEPLUGIN_TESTS_XML_MARKUPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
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

// An edit of a document; false when it could not be made.
using Edit = std::function<bool(CMarkupSTL&)>;

// From the top: AddChildElem under the root, when parent is its name, or else under the root's
// first child named parent.
inline Edit Add(const char* parent, const char* name, const char* value) {
  return [=](CMarkupSTL& doc) {
    doc.ResetPos();
    doc.FindElem();
    return (doc.GetTagName() == parent || (doc.FindChildElem(parent) && doc.IntoElem())) &&
           doc.AddChildElem(name, value);
  };
}
// From the top: SetChildData or RemoveChildElem on the root's first child named child.
inline Edit Set(const char* child, const char* value) {
  return [=](CMarkupSTL& doc) {
    doc.ResetPos();
    return doc.FindElem() && doc.FindChildElem(child) && doc.SetChildData(value);
  };
}
inline Edit Cut(const char* child) {
  return [=](CMarkupSTL& doc) {
    doc.ResetPos();
    return doc.FindElem() && doc.FindChildElem(child) && doc.RemoveChildElem();
  };
}

#endif
