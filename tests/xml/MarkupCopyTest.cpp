// Copies: what they carry, that they diverge, and that they share until one side edits.
#include <gtest/gtest.h>

#include <string>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

// Three levels, so a test can hold a parent (r), a main (m) and a child position (i) at the same
// time.
const char kDoc[] = "<r><m><i>1</i><j>2</j></m></r>";

TEST(MarkupCopy, CarriesTextAndPositions) {
  CMarkupSTL doc = Parsed(kDoc);
  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("m"));
  ASSERT_TRUE(doc.FindChildElem("i"));

  CMarkupSTL copy(doc);
  CMarkupSTL assigned;
  assigned = doc;
  // The copy constructor and the assignment operator are separate ways to copy, so both results go
  // through the same checks.
  for (CMarkupSTL* c : {&copy, &assigned}) {
    EXPECT_EQ(c->GetDoc(), kDoc);
    EXPECT_EQ(c->GetTagName(), "m");
    EXPECT_EQ(c->GetChildTagName(), "i");
    // The search goes on from the copied child position: from i it reaches j and reads "2". Had
    // the position been lost, it would start over at i and read "1".
    ASSERT_TRUE(c->FindChildElem());
    EXPECT_EQ(c->GetChildData(), "2");
    // Leaving m for r works only when the parent position was copied too.
    ASSERT_TRUE(c->OutOfElem());
    EXPECT_EQ(c->GetTagName(), "r");
  }
  EXPECT_EQ(doc.GetChildTagName(), "i") << "moving a copy does not move the original";
}

TEST(MarkupCopy, EditsDivergeBothWays) {
  CMarkupSTL original = AtChild(kDoc, "r", "m");
  CMarkupSTL copy = original;
  ASSERT_TRUE(copy.IntoElem());
  ASSERT_TRUE(copy.FindChildElem("i"));
  ASSERT_TRUE(copy.SetChildData("copy"));
  EXPECT_TRUE(HasText(original, kDoc));
  EXPECT_TRUE(HasText(copy, "<r><m><i>copy</i><j>2</j></m></r>"));

  // The original still has m as its child position, although the copy moved into its own m, so the
  // whole module goes here.
  ASSERT_TRUE(original.RemoveChildElem());
  EXPECT_TRUE(HasText(original, "<r></r>"));
  EXPECT_TRUE(HasText(copy, "<r><m><i>copy</i><j>2</j></m></r>"));
}

TEST(MarkupCopy, SharesTextUntilOneSideEdits) {
  CMarkupSTL original = AtChild(kDoc, "r", "m");
  const CMarkupSTL copy = original;
  // Equal addresses show one shared buffer, not merely equal text.
  EXPECT_EQ(copy.GetDoc().data(), original.GetDoc().data());
  ASSERT_TRUE(original.AddChildElem("n"));
  EXPECT_NE(copy.GetDoc().data(), original.GetDoc().data());
  EXPECT_EQ(copy.GetDoc(), kDoc);
}

TEST(MarkupCopy, AssignmentReplacesEarlierContent) {
  CMarkupSTL target = AtChild("<other><x/></other>", "other", "x");
  target = Parsed(kDoc);
  EXPECT_EQ(target.GetDoc(), kDoc);
  EXPECT_EQ(target.GetTagName(), "") << "the source stood at the top";
  target = CMarkupSTL();
  EXPECT_EQ(target.GetDoc(), "");
  EXPECT_FALSE(target.FindElem());
}

TEST(MarkupCopy, SelfAssignmentKeepsDocument) {
  CMarkupSTL doc = AtChild(kDoc, "r", "m");
  CMarkupSTL& same = doc;
  // An assignment that cleared the target before reading the source would lose both the text and
  // the position here.
  doc = same;
  EXPECT_EQ(doc.GetDoc(), kDoc);
  EXPECT_EQ(doc.GetChildTagName(), "m");
}

TEST(MarkupCopy, ErrorTextIsNotCopied) {
  CMarkupSTL failed;
  ASSERT_FALSE(failed.SetDoc("<a>"));
  const CMarkupSTL copy(failed);
  EXPECT_EQ(copy.GetError(), "");

  CMarkupSTL target;
  ASSERT_FALSE(target.SetDoc("<b>"));
  const std::string own = target.GetError();
  target = Parsed(kDoc);
  EXPECT_EQ(target.GetError(), own) << "assignment keeps the target's own last error";
}

}  // namespace
