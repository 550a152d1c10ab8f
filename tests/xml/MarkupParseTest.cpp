// What parses and what does not, and what a parse leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

struct ParseCase {
  const char* text;
  const char* root;  // the root's name
};

// The rows mark what the parser tolerates: text before the root, anything after its end, even
// stray tags, and a bare & or ]]> in content. In the long DOCTYPE, the > and ] characters inside
// quotes, a comment and a processing instruction must not end the declaration early.
const ParseCase kParses[] = {
    {"<a/>", "a"},
    {"<a></a>", "a"},
    {"\xEF\xBB\xBF<a/>", "a"},
    {"junk before <a/>", "a"},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>", "a"},
    {"<?pi data?><!-- note --><a/>", "a"},
    {"<!DOCTYPE a>\n<a/>", "a"},
    {"<!DOCTYPE a SYSTEM \"a.dtd\" [\n<!ENTITY e \"]>\">\n<!-- ] > -->\n<?p ]>?>\n"
     "<!ATTLIST a x CDATA '>'>\n]>\n<a>&e;</a>",
     "a"},
    {"<a x=\"1\" y='2' z = \"'\" w='\"'/>", "a"},
    {"<a\tx='1'\r\ny='2'\n></a >", "a"},
    {"<a>text with & and > and ]]></a>", "a"},
    {"<a><!-- c --><?p x?><![CDATA[<b>]]></a>", "a"},
    {"<a/> trailing text <b> </c>", "a"},
    {"<a:b-c.d_e/>", "a:b-c.d_e"},
    {"<\xC3\xA9l\xC3\xA8ve/>", "\xC3\xA9l\xC3\xA8ve"},
    {"<root><x><y/></x><x/></root>", "root"},
};

TEST(MarkupParse, AcceptsWellFormedRootWithProlog) {
  for (const ParseCase& c : kParses) {
    CMarkupSTL doc;
    ASSERT_TRUE(doc.SetDoc(c.text)) << c.text << ": " << doc.GetError();
    EXPECT_TRUE(doc.IsWellFormed());
    EXPECT_EQ(doc.GetError(), "");
    // The text is kept whole, including what stands before and after the root.
    EXPECT_EQ(doc.GetDoc(), c.text);
    EXPECT_TRUE(doc.FindElem(c.root)) << c.text;
    // The search goes on after the root, so a tag in trailing text, such as <b> above, must not
    // have been indexed.
    EXPECT_FALSE(doc.FindElem()) << "the root is the only top-level element: " << c.text;
  }
}

// Several rows differ by little from accepted ones: a bare < in content fails where > passes, and
// a CDATA section or an end tag before the root fails where plain text passes. An XML declaration
// is refused inside an element, after a comment or in capitals.
const char* const kMalformed[] = {
    "",
    "plain text without any tag",
    "<!-- only a comment -->",
    "<a>",
    "<a><b></a>",
    "<a></b>",
    "<a></A>",
    "<a></>",
    "<a><b/></a",
    "<1a/>",
    "<a><.b/></a>",
    "< a/>",
    "<a x=1/>",
    "<a x/>",
    "<a x=\"1/>",
    "<a x='1\"/>",
    "<a x=\"<\"/>",
    "<a x=\"1\"y=\"2\"/>",
    "<a/ >",
    "<a>1 < 2</a>",
    "<a><!-- open</a>",
    "<a><!-- a -- b --></a>",
    "<a><![CDATA[open</a>",
    "<a><![cdata[x]]></a>",
    "<a><!ELEMENT a ANY></a>",
    "<a><?pi open</a>",
    "<a><? no target ?></a>",
    "<a><?xml version=\"1.0\"?></a>",
    "<?XML version=\"1.0\"?><a/>",
    "<!-- c --><?xml version=\"1.0\"?><a/>",
    "<!DOCTYPE a [ <!ENTITY e 'open> ]><a/>",
    "<!DOCTYPE a [",
    "<![CDATA[x]]><a/>",
    "</a><a/>",
};

TEST(MarkupParse, RejectsMalformedElementStructure) {
  for (const char* text : kMalformed) {
    CMarkupSTL doc;
    EXPECT_FALSE(doc.SetDoc(text)) << text;
    EXPECT_FALSE(doc.IsWellFormed()) << text;
    EXPECT_NE(doc.GetError(), "") << text;
    // A text that fails is not kept for inspection; the document is left empty, with the error as
    // the one trace of it.
    EXPECT_EQ(doc.GetDoc(), "") << text;
    EXPECT_FALSE(doc.FindElem()) << text;
  }
}

TEST(MarkupParse, FailureEmptiesPreviousDocument) {
  CMarkupSTL doc = Parsed("<a><b/></a>");
  ASSERT_TRUE(doc.FindElem("a"));
  // The position on the old root must go along with its text, or it would point into an index that
  // no longer exists.
  EXPECT_FALSE(doc.SetDoc("<a>"));
  EXPECT_EQ(doc.GetDoc(), "");
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_FALSE(doc.FindElem());
}

TEST(MarkupParse, ErrorNamesOffsetAndClearsOnSuccess) {
  CMarkupSTL doc;
  EXPECT_FALSE(doc.SetDoc("<a><b></c></a>"));
  // The offset is that of the end tag's <: <a> takes bytes 0 to 2 and <b> bytes 3 to 5, so </c>
  // starts at 6.
  EXPECT_EQ(doc.GetError(), "end tag does not match start tag at offset 6");
  EXPECT_TRUE(doc.SetDoc("<a/>"));
  EXPECT_EQ(doc.GetError(), "");
}

TEST(MarkupParse, NullTextIsEmptyDocument) {
  CMarkupSTL doc;
  EXPECT_FALSE(doc.SetDoc(nullptr));
  EXPECT_EQ(doc.GetDoc(), "");
  EXPECT_FALSE(doc.IsWellFormed());
}

TEST(MarkupParse, KeepsByteOrderMarkAtFront) {
  const CMarkupSTL doc = Parsed(kDefaultFileBytes);
  EXPECT_EQ(doc.GetDoc(), kDefaultFileBytes);
  EXPECT_EQ(doc.GetDoc().size(), 64u);
}

TEST(MarkupParse, StartsAtTopOfDocument) {
  CMarkupSTL doc = Parsed(kDefaultFileBytes);
  // No main position is set after a parse, so a child search has nothing to look under, while
  // FindElem starts with the root.
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_FALSE(doc.FindChildElem());
  EXPECT_TRUE(doc.FindElem("vexadoc"));
}

TEST(MarkupParse, DeepNestingLoadsWithoutRecursion) {
  const size_t depth = 100000;
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<d>";
  text += "x";
  for (size_t i = 0; i < depth; ++i) text += "</d>";
  CMarkupSTL doc = Parsed(text);
  size_t levels = 0;
  while (doc.FindElem("d") && doc.IntoElem()) ++levels;
  // The last IntoElem enters the innermost element, where FindElem finds nothing and ends the
  // loop. The position is then inside that element with no main position, so one OutOfElem is
  // needed to read its data.
  EXPECT_EQ(levels, depth);
  ASSERT_TRUE(doc.OutOfElem());
  EXPECT_EQ(doc.GetData(), "x");
}

TEST(MarkupParse, DeepUnclosedNestingFailsCleanly) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<d>";
  CMarkupSTL doc;
  EXPECT_FALSE(doc.SetDoc(text.c_str()));
  // The error is reported at the end of the text, 100000 tags of 3 bytes, and not at the start tag
  // left open.
  EXPECT_EQ(doc.GetError(), "unclosed element at offset 300000");
}

}  // namespace
