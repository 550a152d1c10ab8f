// Adding, replacing and removing elements: the exact bytes, and the positions afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

// The settings service's write: an existing item gets the value, a missing one is added, a
// missing module is added as an empty element first.
bool WriteSetting(CMarkupSTL& doc, const char* module, const char* item, const char* value) {
  // Searches go on from the current position, and Then runs a second edit on the same document, so
  // each write starts again from the top.
  doc.ResetPos();
  if (!doc.FindElem("vexadoc")) return false;
  if (doc.FindChildElem(module)) {
    if (!doc.IntoElem()) return false;
    // After IntoElem the module is the main position with no child position, so the item search
    // starts at the module's first child and takes the first item of that name.
    return doc.FindChildElem(item) ? doc.SetChildData(value) : doc.AddChildElem(item, value);
  }
  // AddChildElem leaves its new element as the child position, which is what lets IntoElem step
  // into the module just added. The chain stops at the first step that fails.
  return doc.AddChildElem(module) && doc.IntoElem() && doc.AddChildElem(item, value);
}

// The settings service's removal: the item, or the whole module for an empty item name.
bool RemoveSetting(CMarkupSTL& doc, const char* module, const char* item) {
  doc.ResetPos();
  if (!doc.FindElem("vexadoc") || !doc.FindChildElem(module)) return false;
  // An empty item name skips the descent, so the child position stays on the module and the
  // removal below takes the module whole. Otherwise it moves down to the item. The item's first
  // character is read, so it must not be null.
  if (*item != '\0' && !(doc.IntoElem() && doc.FindChildElem(item))) return false;
  return doc.RemoveChildElem();
}

// This constant and the next must stay above kEdits, which copies them while it is initialised:
// objects in one file are initialised in the order of their definitions.
const std::string kNetPort = SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n");
const std::string kNetPortHost =
    SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n");

// The lambda copies the pointers, not the characters, so the arguments must outlive the returned
// Edit. The string literals in the table do.
Edit Write(const char* module, const char* item, const char* value) {
  return [=](CMarkupSTL& doc) { return WriteSetting(doc, module, item, value); };
}
Edit Remove(const char* module, const char* item) {
  return [=](CMarkupSTL& doc) { return RemoveSetting(doc, module, item); };
}
// Two edits, the second only when the first succeeded: the second sees the offsets that the
// first one moved.
Edit Then(Edit first, Edit second) {
  // Both edits are captured by value, so the combined one stays usable after the two arguments are
  // gone.
  return [=](CMarkupSTL& doc) { return first(doc) && second(doc); };
}

// One successful edit: before and after are whole documents, and the edit must also return true.
struct EditCase {
  const char* what;
  std::string before;
  Edit edit;
  std::string after;
};

// The rows pin the line-end rules. An added element is followed by CR LF, and gets one before it
// only when the parent was empty: "<r></r>" becomes "<r>\r\n<i/>\r\n</r>", but "<r><a/></r>"
// becomes "<r><a/><b>x</b>\r\n</r>". An empty value gives "<i/>" when added but "<i></i>" when
// set. Removal takes the white space after the element only if a tag follows, so "  tail" keeps
// its blanks. In the first chained row the text is "<r><a>1</a><b>x</b>\r\n</r>" between the
// edits, and cutting a must leave b whole.
const EditCase kEdits[] = {
    {"new module and item in the default document", kDefaultFileBytes, Write("Net", "Port", "80"),
     kNetPort},
    {"second item goes after the first, escaped", kNetPort, Write("Net", "Host", "a<b"),
     kNetPortHost},
    {"existing item gets the new value", kNetPortHost, Write("Net", "Port", "443"),
     SettingsFile("<Net>\r\n<Port>443</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n")},
    {"item removed with its line end", kNetPortHost, Remove("Net", "Host"), kNetPort},
    {"only module removed back to the default", kNetPort, Remove("Net", ""), kDefaultFileBytes},
    {"last item removed leaves the module open", kNetPort, Remove("Net", "Port"),
     SettingsFile("<Net>\r\n</Net>\r\n")},
    {"first of two same-named modules changes", "<vexadoc><M><I>1</I></M><M><I>2</I></M></vexadoc>",
     Write("M", "I", "3"), "<vexadoc><M><I>3</I></M><M><I>2</I></M></vexadoc>"},
    {"first of two same-named items goes", "<vexadoc><M><I>1</I><I>2</I></M></vexadoc>",
     Remove("M", "I"), "<vexadoc><M><I>2</I></M></vexadoc>"},
    {"names differing in case are different", "<vexadoc><net/></vexadoc>",
     Write("Net", "Port", "1"), "<vexadoc><net/><Net>\r\n<Port>1</Port>\r\n</Net>\r\n</vexadoc>"},

    {"empty-element parent is opened", "<r><m/></r>", Add("m", "i", "v"),
     "<r><m>\r\n<i>v</i>\r\n</m></r>"},
    {"empty-element parent with attributes", "<r><m a='1' /></r>", Add("m", "i", nullptr),
     "<r><m a='1' >\r\n<i/>\r\n</m></r>"},
    {"parent with nothing between its tags", "<r><m></m></r>", Add("m", "i", "v"),
     "<r><m>\r\n<i>v</i>\r\n</m></r>"},
    {"parent with content keeps its white space", "<r><m>\n  <a/>\n</m></r>", Add("m", "i", "v"),
     "<r><m>\n  <a/>\n<i>v</i>\r\n</m></r>"},
    {"child directly before the end tag", "<r><a/></r>", Add("r", "b", "x"),
     "<r><a/><b>x</b>\r\n</r>"},
    {"empty value gives an empty-element tag", "<r></r>", Add("r", "i", ""), "<r>\r\n<i/>\r\n</r>"},
    {"only < & > are escaped", "<r/>", Add("r", "i", "<&>\"'\t"),
     "<r>\r\n<i>&lt;&amp;&gt;\"'\t</i>\r\n</r>"},
    {"UTF-8 names and values unchanged", "<r/>", Add("r", "\xC3\xA9", "\xE2\x82\xAC"),
     "<r>\r\n<\xC3\xA9>\xE2\x82\xAC</\xC3\xA9>\r\n</r>"},

    {"empty-element item gets start and end tag", "<m><i/></m>", Set("i", "v"), "<m><i>v</i></m>"},
    {"empty-element item keeps its attributes", "<m><i x='1' /></m>", Set("i", "v"),
     "<m><i x='1' >v</i></m>"},
    {"empty value on an empty-element item", "<m><i/></m>", Set("i", ""), "<m><i></i></m>"},
    {"empty value leaves tags only", "<m><i>old</i></m>", Set("i", ""), "<m><i></i></m>"},
    {"null value leaves tags only", "<m><i>old</i></m>", Set("i", nullptr), "<m><i></i></m>"},
    {"whole content replaced", "<m><i> <![CDATA[x]]><!--c--> &amp; </i></m>", Set("i", "a&b"),
     "<m><i>a&amp;b</i></m>"},
    {"bytes outside the element kept",
     "\xEF\xBB\xBF<?xml version='1.0'?>\n<m a=\"&amp;\">&#65;<i>1</i>&gt;</m>\r\ntrailer",
     Set("i", "22"),
     "\xEF\xBB\xBF<?xml version='1.0'?>\n<m a=\"&amp;\">&#65;<i>22</i>&gt;</m>\r\ntrailer"},

    {"white space up to the next tag goes", "<m>\r\n<i/> \t\r\n<j/></m>", Cut("i"),
     "<m>\r\n<j/></m>"},
    {"white space before other text stays", "<m><i/>  tail</m>", Cut("i"), "<m>  tail</m>"},
    {"no white space after the element", "<m><i>1</i><j/></m>", Cut("i"), "<m><j/></m>"},
    {"element with descendants", "<m><i><a/><b>x</b></i>\n<j>2</j></m>", Cut("i"),
     "<m><j>2</j></m>"},
    {"white space up to the end of the text", "<m><i/></m>", Cut("i"), "<m></m>"},

    {"sibling before an added element keeps its end", "<r><a>1</a></r>",
     Then(Add("r", "b", "x"), Cut("a")), "<r><b>x</b>\r\n</r>"},
    {"added element in an opened parent removed again", "<r><m/></r>",
     Then(Add("m", "i", "v"), Cut("m")), "<r></r>"},
    {"replaced value then removal of the element after it", "<r><a/><b>2</b></r>",
     Then(Set("a", "long value"), Cut("b")), "<r><a>long value</a></r>"},
    {"removal then a write into the element after it", "<r><a>1</a>\r\n<b/></r>",
     Then(Cut("a"), Set("b", "2")), "<r><b>2</b></r>"},
};

TEST(MarkupEdit, WritesExactBytes) {
  for (const EditCase& c : kEdits) {
    // Each row gets a freshly parsed document, so no position or edit carries over from the row
    // before.
    CMarkupSTL doc = Parsed(c.before);
    EXPECT_TRUE(c.edit(doc)) << c.what;
    EXPECT_TRUE(HasText(doc, c.after)) << c.what;
  }
}

// There is no after text, because a refused edit must leave the before text as it was.
struct RefusedCase {
  const char* what;
  const char* before;
  Edit edit;
};

// The first row protects child elements that setting a value would discard; the "whole content
// replaced" row above shows that CDATA and comments may go. The other rows are names that would
// damage the markup: "a><b" written as a tag would read as two tags, and the byte FF cannot occur
// in UTF-8.
const RefusedCase kRefused[] = {
    {"item with child elements", "<m><i><x/></i></m>", Set("i", "v")},
    {"name is null", "<m/>", Add("m", nullptr, "v")},
    {"name is empty", "<m/>", Add("m", "", "v")},
    {"name starts with a digit", "<m/>", Add("m", "1a", "v")},
    {"name holds a blank", "<m/>", Add("m", "a b", "v")},
    {"name holds markup", "<m/>", Add("m", "a><b", "v")},
    {"name holds a slash", "<m/>", Add("m", "a/b", "v")},
    {"name is not UTF-8", "<m/>", Add("m", "a\xFF", "v")},
};

TEST(MarkupEdit, RefusedEditChangesNothing) {
  for (const RefusedCase& c : kRefused) {
    CMarkupSTL doc = Parsed(c.before);
    EXPECT_FALSE(c.edit(doc)) << c.what;
    EXPECT_TRUE(HasText(doc, c.before)) << c.what;
  }
}

TEST(MarkupEdit, EditsNeedTheirPosition) {
  CMarkupSTL doc = Parsed("<m><i/></m>");
  EXPECT_FALSE(doc.AddChildElem("x", "v")) << "no main position";
  ASSERT_TRUE(doc.FindElem("m"));
  // FindElem set only the main position; setting and removing act on the child position, which is
  // still unset.
  EXPECT_FALSE(doc.SetChildData("v")) << "no child position";
  EXPECT_FALSE(doc.RemoveChildElem()) << "no child position";
  EXPECT_TRUE(HasText(doc, "<m><i/></m>"));
  CMarkupSTL empty;
  // A document without text has no element to be the parent, so AddChildElem cannot be used to
  // create a root.
  EXPECT_FALSE(empty.AddChildElem("x"));
  EXPECT_EQ(empty.GetDoc(), "");
}

TEST(MarkupEdit, AddedElementBecomesChildPosition) {
  CMarkupSTL doc = AtChild("<m><a>1</a></m>", "m", "a");
  ASSERT_TRUE(doc.AddChildElem("b", "2"));
  EXPECT_EQ(doc.GetTagName(), "m");
  EXPECT_EQ(doc.GetChildTagName(), "b");
  EXPECT_EQ(doc.GetChildData(), "2");
  // Without a value the element is written as "<c/>". The position moves on from b to c, so the
  // search below finds nothing further.
  ASSERT_TRUE(doc.AddChildElem("c"));
  EXPECT_EQ(doc.GetChildTagName(), "c");
  EXPECT_FALSE(doc.FindChildElem()) << "c is the last child";
  EXPECT_TRUE(HasText(doc, "<m><a>1</a><b>2</b>\r\n<c/>\r\n</m>"));
}

TEST(MarkupEdit, RemovalLeavesChildPositionOnPreviousSibling) {
  CMarkupSTL doc = AtChild("<m><a/><b/><c/></m>", "m", "b");
  ASSERT_TRUE(doc.RemoveChildElem());
  EXPECT_EQ(doc.GetChildTagName(), "a");
  // With the position left on a, the next search lands on c: the element after the removed one is
  // neither skipped nor does the search start over.
  ASSERT_TRUE(doc.FindChildElem());
  EXPECT_EQ(doc.GetChildTagName(), "c");

  doc = AtChild("<m><a/><b/><c/></m>", "m", "a");
  ASSERT_TRUE(doc.RemoveChildElem());
  EXPECT_EQ(doc.GetChildTagName(), "") << "the first child had no sibling before it";
  // With no child position left, the search starts at the first remaining child, which is b.
  ASSERT_TRUE(doc.FindChildElem());
  EXPECT_EQ(doc.GetChildTagName(), "b");
}

TEST(MarkupEdit, RemovingEveryMatchInALoop) {
  // The empty name leaves no child position, so the loop starts at the first child. Removing the
  // first i leaves no position, and the next search passes k to reach the second. That removal
  // steps back to k, from where the last i is found and then nothing more. Each removed element
  // takes its own CR LF with it.
  CMarkupSTL doc = AtChild("<m>\r\n<i>1</i>\r\n<k>2</k>\r\n<i>3</i>\r\n<i/>\r\n</m>", "m", "");
  while (doc.FindChildElem("i")) ASSERT_TRUE(doc.RemoveChildElem());
  EXPECT_TRUE(HasText(doc, "<m>\r\n<k>2</k>\r\n</m>"));
}

TEST(MarkupEdit, OffsetsAfterAnEditStayTrue) {
  CMarkupSTL doc = Parsed("<r><m><a>1</a></m><n><b>2</b></n></r>");
  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("m"));
  // This inserts "<x>long value</x>\r\n", 19 bytes, so the ends of m and r and the whole of n move
  // by that much.
  ASSERT_TRUE(doc.AddChildElem("x", "long value"));
  // Leaving m makes r the main position and m its child. The IntoElem below therefore returns to
  // m, and the search for n goes on from there.
  ASSERT_TRUE(doc.OutOfElem());
  EXPECT_EQ(doc.GetTagName(), "r");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("n"));
  ASSERT_TRUE(doc.FindChildElem("b"));
  EXPECT_EQ(doc.GetChildData(), "2");
  // The write uses the moved offsets of b. An offset left 19 bytes short would put the value
  // inside earlier text, which the comparison of the whole document would show.
  ASSERT_TRUE(doc.SetChildData("22222"));
  EXPECT_TRUE(HasText(doc, "<r><m><a>1</a><x>long value</x>\r\n</m><n><b>22222</b></n></r>"));
}

}  // namespace
