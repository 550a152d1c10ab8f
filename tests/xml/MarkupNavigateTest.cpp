// Finding elements and moving the parent, main and child positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

const char kSettings[] =
    "<vexadoc>\r\n"
    "<Net><Port>80</Port><port>81</port><Port>82</Port><Host/></Net>\r\n"
    "<net><Port>90</Port></net>\r\n"
    "<Net><Port>99</Port></Net>\r\n"
    "</vexadoc>";

// The names of the main position's children, in order, as FindChildElem walks them.
std::vector<std::string> ChildNames(CMarkupSTL& doc, const char* name) {
  std::vector<std::string> names;
  while (doc.FindChildElem(name)) names.push_back(doc.GetChildTagName());
  return names;
}

TEST(MarkupNavigate, FindsFirstMatchCaseSensitively) {
  CMarkupSTL doc = Parsed(kSettings);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("net"));
  ASSERT_TRUE(doc.FindChildElem("Port"));
  EXPECT_EQ(doc.GetChildData(), "90");

  doc.ResetPos();
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("Net"));
  ASSERT_TRUE(doc.FindChildElem("port"));
  EXPECT_EQ(doc.GetChildData(), "81");
}

TEST(MarkupNavigate, SearchContinuesAfterCurrentPosition) {
  CMarkupSTL doc = AtChild(kSettings, "vexadoc", "");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("Net"));
  EXPECT_EQ(ChildNames(doc, "Port"), (std::vector<std::string>{"Port", "Port"}));
  ASSERT_TRUE(doc.FindElem("Net"));
  ASSERT_TRUE(doc.FindChildElem("Port"));
  EXPECT_EQ(doc.GetChildData(), "99");
  EXPECT_FALSE(doc.FindElem("Net"));
  EXPECT_EQ(doc.GetChildData(), "99") << "a failed search changes nothing";
}

TEST(MarkupNavigate, NullOrEmptyNameMatchesAnyElement) {
  CMarkupSTL doc = AtChild(kSettings, nullptr, "");
  EXPECT_EQ(doc.GetTagName(), "vexadoc");
  std::vector<std::string> modules;
  while (doc.FindChildElem("")) modules.push_back(doc.GetChildTagName());
  EXPECT_EQ(modules, (std::vector<std::string>{"Net", "net", "Net"}));
  doc.ResetPos();
  ASSERT_TRUE(doc.FindElem(""));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetTagName(), "Net");
  EXPECT_EQ(ChildNames(doc, nullptr), (std::vector<std::string>{"Port", "port", "Port", "Host"}));
}

TEST(MarkupNavigate, NameThatIsNoXmlNameFindsNothing) {
  CMarkupSTL doc = AtChild(kSettings, "vexadoc", "");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("Net"));
  for (const char* name : {"Port[1]", "Port=a", "Port/b", "Port ", "1Port", "<Port>"}) {
    EXPECT_FALSE(doc.FindChildElem(name)) << name;
    EXPECT_FALSE(doc.FindElem(name)) << name;
  }
  EXPECT_EQ(doc.GetTagName(), "Net");
  EXPECT_EQ(doc.GetChildTagName(), "");
}

TEST(MarkupNavigate, PrefixOfNameDoesNotMatch) {
  CMarkupSTL doc = AtChild("<a><Portal>1</Portal><Por>2</Por></a>", "a", "");
  EXPECT_FALSE(doc.FindChildElem("Port"));
  ASSERT_TRUE(doc.FindChildElem("Por"));
  EXPECT_EQ(doc.GetChildData(), "2");
}

TEST(MarkupNavigate, PositionsMoveAsDocumented) {
  CMarkupSTL doc = Parsed("<r><m><i>1</i><j>2</j></m><n/></r>");
  EXPECT_FALSE(doc.IntoElem()) << "no main position at the top";
  EXPECT_FALSE(doc.OutOfElem()) << "no parent position at the top";
  EXPECT_FALSE(doc.FindChildElem()) << "no main position at the top";

  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.FindChildElem("m"));
  ASSERT_TRUE(doc.IntoElem());  // parent r, main m, no child
  EXPECT_EQ(doc.GetTagName(), "m");
  EXPECT_EQ(doc.GetChildTagName(), "");
  ASSERT_TRUE(doc.FindChildElem("j"));
  ASSERT_TRUE(doc.IntoElem());  // parent m, main j
  EXPECT_EQ(doc.GetData(), "2");
  ASSERT_TRUE(doc.OutOfElem());  // parent r, main m, child j
  EXPECT_EQ(doc.GetTagName(), "m");
  EXPECT_EQ(doc.GetChildTagName(), "j");
  ASSERT_TRUE(doc.FindElem());  // the sibling after m
  EXPECT_EQ(doc.GetTagName(), "n");
  EXPECT_EQ(doc.GetChildTagName(), "") << "FindElem clears the child position";
  ASSERT_TRUE(doc.OutOfElem());  // top, main r, child n
  EXPECT_EQ(doc.GetTagName(), "r");
  EXPECT_EQ(doc.GetChildTagName(), "n");

  ASSERT_TRUE(doc.IntoElem());  // parent r, main n
  ASSERT_TRUE(doc.IntoElem());  // parent n, no main: FindElem starts with n's first child
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_FALSE(doc.FindElem());

  doc.ResetPos();
  EXPECT_EQ(doc.GetTagName(), "");
  ASSERT_TRUE(doc.FindElem("r"));
}

// OutOfElem climbs back from any depth, past earlier siblings with subtrees of their own, to
// parents from which finds go on among the right siblings; a copy and an Undo take the way
// back with them.
TEST(MarkupNavigate, OutOfElemClimbsBackFromEveryDepth) {
  const int kDepth = 12;  // deeper than the ancestors a position holds
  std::string text;
  for (int level = 0; level < kDepth; ++level) {
    text += "<L" + std::to_string(level) + ">";
    if (level > 0) text += "<s><x><y/></x></s>";
  }
  for (int level = kDepth - 1; level >= 0; --level) {
    text += "</L" + std::to_string(level) + ">";
    if (level > 0) text += "<t" + std::to_string(level) + "/>";
  }
  CMarkupSTL doc = Parsed(text);
  for (int level = 0; level < kDepth; ++level) {
    ASSERT_TRUE(doc.FindElem(("L" + std::to_string(level)).c_str())) << level;
    if (level + 1 < kDepth) {
      ASSERT_TRUE(doc.IntoElem());
    }
  }
  doc.KeepUndo();
  const CMarkupSTL atBottom(doc);
  const auto climb = [&](CMarkupSTL& at, const char* what) {
    for (int level = kDepth - 2; level >= 0; --level) {
      ASSERT_TRUE(at.OutOfElem()) << what << ", level " << level;
      const std::string name = "L" + std::to_string(level);
      EXPECT_EQ(at.GetTagName(), name) << what;
      EXPECT_EQ(at.GetChildTagName(), "L" + std::to_string(level + 1)) << what;
      CMarkupSTL next(at);
      EXPECT_EQ(next.FindElem(), level > 0) << what << ", after " << name;
      if (level > 0) {
        EXPECT_EQ(next.GetTagName(), "t" + std::to_string(level)) << what;
      }
    }
    EXPECT_FALSE(at.OutOfElem()) << what << ": the root's parent is the top";
  };
  CMarkupSTL copy(atBottom);
  climb(copy, "a copy");
  climb(doc, "the document");
  ASSERT_TRUE(doc.AddChildElem("added"));
  doc.Undo();
  EXPECT_EQ(doc.GetTagName(), "L" + std::to_string(kDepth - 1));
  climb(doc, "after Undo");
}

TEST(MarkupNavigate, EmptyDocumentFindsNothing) {
  CMarkupSTL doc;
  EXPECT_FALSE(doc.FindElem());
  EXPECT_FALSE(doc.FindElem("vexadoc"));
  EXPECT_FALSE(doc.IsWellFormed());
  EXPECT_EQ(doc.GetDoc(), "");
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_EQ(doc.GetData(), "");
  EXPECT_EQ(doc.GetChildData(), "");
}

// Sibling steps skip whole subtrees: small ones are stepped through, large ones searched, and
// both must land on the next sibling whatever the subtree's size and depth.
TEST(MarkupNavigate, NextSiblingFollowsSubtreesOfEverySize) {
  const size_t kItems[] = {0, 1, 2, 62, 63, 64, 65, 66, 200};
  std::string text = "<r>";
  std::vector<std::string> modules;
  for (size_t m = 0; m < sizeof(kItems) / sizeof(kItems[0]); ++m) {
    // Every other module's items hold an element of their own.
    const bool nested = m % 2 == 1;
    modules.push_back("M" + std::to_string(kItems[m]) + (nested ? "n" : ""));
    text += "<" + modules.back() + ">";
    for (size_t i = 0; i < kItems[m]; ++i) text += nested ? "<I><V>v</V></I>" : "<I>v</I>";
    text += "</" + modules.back() + ">\r\n";
  }
  text += "</r>";
  CMarkupSTL doc = Parsed(text);
  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.IntoElem());
  std::vector<std::string> walked;
  std::vector<size_t> children;
  while (doc.FindElem()) {
    walked.push_back(doc.GetTagName());
    children.push_back(ChildNames(doc, "I").size());
  }
  EXPECT_EQ(walked, modules);
  EXPECT_EQ(children, std::vector<size_t>(std::begin(kItems), std::end(kItems)));
}

}  // namespace
