// Taking edits back: after Undo the text, the index and the position are those of KeepUndo,
// whether the document was shared or not, and the document goes on as if never edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

// The position as the reads see it, and where FindChildElem goes next.
std::string Where(CMarkupSTL doc) {
  std::string where = doc.GetTagName() + "/" + doc.GetChildTagName() + "=" + doc.GetChildData();
  return where + " then " + (doc.FindChildElem() ? doc.GetChildTagName() : "none");
}

// Forty children, so that the root's children are found through the name index.
std::string Crowded() {
  std::string text = "<r>\r\n";
  for (int i = 0; i < 40; ++i) {
    const std::string name = "I" + std::to_string(i);
    text += "<" + name + ">" + std::to_string(i) + "</" + name + ">\r\n";
  }
  return text + "<m/>\r\n</r>";
}

struct UndoCase {
  const char* what;
  std::string text;
  std::vector<Edit> edits;
};

const UndoCase kUndos[] = {
    {"an added child", "<r><a>1</a></r>", {Add("r", "b", "x")}},
    {"a child added to an empty-element tag", "<r><m/></r>", {Add("m", "i", "v")}},
    {"a longer value", "<r><a>1</a><b/></r>", {Set("a", "a much longer value")}},
    {"a shorter value", "<r><a>a long value</a></r>", {Set("a", "")}},
    {"a value in an empty-element tag", "<r><a x='1' /></r>", {Set("a", "v")}},
    {"a removal with its white space", "<r>\r\n<a/> \r\n<b>2</b>\r\n</r>", {Cut("a")}},
    {"a removal of an element with descendants", "<r><a><b/><c>x</c></a><d/></r>", {Cut("a")}},
    {"edits among forty siblings",
     Crowded(),
     {Add("r", "New", "n"), Cut("I0"), Set("I20", "twenty"), Add("r", "I5", "again"), Cut("I39"),
      Add("m", "x", "y")}},
    {"a run of every kind",
     "<r><a>1</a><b/></r>",
     {Add("r", "c", "3"), Set("a", "11"), Cut("b"), Add("c", "d", ""), Set("a", nullptr), Cut("a")}},
};

TEST(MarkupUndo, RestoresTextIndexAndPosition) {
  for (const UndoCase& c : kUndos) {
    CMarkupSTL doc = AtChild(c.text, "r", "");
    ASSERT_TRUE(doc.FindChildElem()) << c.what;
    const std::string where = Where(doc);
    doc.KeepUndo();
    for (const Edit& edit : c.edits) ASSERT_TRUE(edit(doc)) << c.what;
    ASSERT_NE(doc.GetDoc(), c.text) << c.what;
    doc.Undo();
    EXPECT_TRUE(HasText(doc, c.text)) << c.what;
    EXPECT_EQ(Where(doc), where) << c.what;

    // The same edits again, on the restored document and on a fresh parse of its text.
    CMarkupSTL fresh = Parsed(c.text);
    for (const Edit& edit : c.edits) {
      EXPECT_TRUE(edit(doc)) << c.what;
      EXPECT_TRUE(edit(fresh)) << c.what;
      EXPECT_EQ(Where(doc), Where(fresh)) << c.what;
    }
    EXPECT_TRUE(HasText(doc, fresh.GetDoc())) << c.what;
  }
}

TEST(MarkupUndo, SharedDocumentComesBackAndItsCopiesStay) {
  const std::string text = Crowded();
  CMarkupSTL doc = AtChild(text, "r", "I3");
  const CMarkupSTL before = doc;
  doc.KeepUndo();
  ASSERT_TRUE(Set("I3", "changed")(doc));
  CMarkupSTL during = doc;  // a copy made while keeping
  ASSERT_TRUE(Cut("I4")(doc));
  ASSERT_TRUE(Add("r", "Late", "l")(during));
  const std::string duringText = during.GetDoc();
  doc.Undo();
  EXPECT_TRUE(HasText(doc, text));
  EXPECT_EQ(doc.GetDoc().data(), before.GetDoc().data()) << "back to the shared document";
  EXPECT_EQ(doc.GetChildTagName(), "I3");
  EXPECT_TRUE(HasText(before, text));
  EXPECT_EQ(during.GetDoc(), duringText);
  during.Undo();  // it took nothing of what was kept
  EXPECT_EQ(during.GetDoc(), duringText);
}

TEST(MarkupUndo, CopyMadeWhileKeepingLeavesTheKeptEditsWhole) {
  const std::string text = "<r><a>1</a><b>2</b></r>";
  CMarkupSTL doc = AtChild(text, "r", "a");
  doc.KeepUndo();
  ASSERT_TRUE(Set("a", "first")(doc));
  const std::string afterFirst = doc.GetDoc();
  CMarkupSTL copy = doc;
  ASSERT_TRUE(Cut("b")(doc));
  ASSERT_TRUE(Set("a", "second value")(doc));
  doc.Undo();
  EXPECT_TRUE(HasText(doc, text));
  EXPECT_TRUE(HasText(copy, afterFirst));
  EXPECT_EQ(doc.GetChildTagName(), "a");
}

TEST(MarkupUndo, DropUndoKeepsTheEdits) {
  CMarkupSTL doc = AtChild("<r><a>1</a></r>", "r", "a");
  doc.KeepUndo();
  ASSERT_TRUE(doc.SetChildData("2"));
  doc.DropUndo();
  doc.Undo();
  EXPECT_TRUE(HasText(doc, "<r><a>2</a></r>"));

  doc.KeepUndo();
  ASSERT_TRUE(doc.SetChildData("3"));
  doc.Undo();
  doc.Undo();
  EXPECT_TRUE(HasText(doc, "<r><a>2</a></r>")) << "a second Undo has nothing left";
}

TEST(MarkupUndo, NewDocumentEndsTheKeeping) {
  CMarkupSTL doc = AtChild("<r><a>1</a></r>", "r", "a");
  doc.KeepUndo();
  ASSERT_TRUE(doc.SetChildData("2"));
  ASSERT_TRUE(doc.SetDoc("<s><b/></s>"));
  doc.Undo();
  EXPECT_TRUE(HasText(doc, "<s><b/></s>"));
}

}  // namespace
