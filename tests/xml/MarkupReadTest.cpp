// Reading element text: entities, character references, CDATA and what reads as empty.
#include <gtest/gtest.h>

#include <string>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

struct TextCase {
  const char* content;  // between <v> and </v>
  const char* expected;
};

const TextCase kTexts[] = {
    {"80", "80"},
    {"", ""},
    {" a \r\n b\t", " a \r\n b\t"},
    {"a&lt;b&gt;c&amp;d&apos;e&quot;f", "a<b>c&d'e\"f"},
    {"&amp;lt;", "&lt;"},
    {"&#65;&#x42;&#x0063;&#0000068;", "ABcD"},
    {"&#xE9;&#x20AC;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"&#127;&#128;&#2047;&#2048;&#65535;&#65536;&#x10FFFF;",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"&#0;&#x0;&#xD800;&#xDFFF;&#x110000;&#99999999999;",
     "&#0;&#x0;&#xD800;&#xDFFF;&#x110000;&#99999999999;"},
    {"&#;&#x;&#12a;&#X41;&#65", "&#;&#x;&#12a;&#X41;&#65"},
    {"A & B &unknown; &lt &", "A & B &unknown; &lt &"},
    {"&&amp;&", "&&&"},
    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    {"a > b ]]>", "a > b ]]>"},
    {"<![CDATA[a<b&amp;]]>", "a<b&amp;"},
    {" \t\r\n<![CDATA[x]]>", "x"},
    {"<![CDATA[first]]>second<![CDATA[third]]>", "first"},
    {"<![CDATA[]]>", ""},
    {"x<![CDATA[y]]>", "x<![CDATA[y]]>"},
    {"a<!-- note -->b", "a<!-- note -->b"},
    {"<?pi x?>&lt;", "<?pi x?><"},
};

TEST(MarkupRead, DecodesTextAsWritten) {
  for (const TextCase& c : kTexts) {
    const std::string text = std::string("<m><v>") + c.content + "</v></m>";
    CMarkupSTL doc = AtChild(text, "m", "v");
    EXPECT_EQ(doc.GetChildData(), c.expected) << c.content;
    ASSERT_TRUE(doc.IntoElem());
    EXPECT_EQ(doc.GetData(), c.expected) << "main position: " << c.content;
  }
}

TEST(MarkupRead, ElementWithChildrenOrEmptyTagReadsEmpty) {
  for (const char* text : {"<m><v>a<b/>c</v></m>", "<m><v/></m>", "<m><v x='1' /></m>"}) {
    CMarkupSTL doc = AtChild(text, "m", "v");
    EXPECT_EQ(doc.GetChildData(), "") << text;
  }
  CMarkupSTL doc = Parsed("<m>text<v/></m>");
  ASSERT_TRUE(doc.FindElem("m"));
  EXPECT_EQ(doc.GetData(), "");
}

TEST(MarkupRead, NoPositionReadsEmpty) {
  CMarkupSTL doc = Parsed("<m>x</m>");
  EXPECT_EQ(doc.GetData(), "");
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetChildData(), "");
  EXPECT_EQ(doc.GetData(), "x");
}

TEST(MarkupRead, TagNameEndsBeforeAttributes) {
  CMarkupSTL doc = AtChild("<m a='1'><v\tb=\"2\">x</v\t></m>", "m", "v");
  EXPECT_EQ(doc.GetTagName(), "m");
  EXPECT_EQ(doc.GetChildTagName(), "v");
}

}  // namespace
