// Reading element text: entities, character references, CDATA and what reads as empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

struct TextCase {
  const char* content;  // between <v> and </v>
  const char* expected;
};

// Decoding makes a single pass, so &amp;lt; gives &lt; and not <. The references from 127 to
// 0x10FFFF sit on the edges between UTF-8 lengths of one to four bytes; zero, surrogates, larger
// numbers and malformed references stay as written. When CDATA comes first, after white space at
// most, the first section alone is the value. After other text it is left as written, as are
// comments and processing instructions.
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
    // IntoElem turns the child position into the main one, so GetData must decode the same element
    // alike.
    ASSERT_TRUE(doc.IntoElem());
    EXPECT_EQ(doc.GetData(), c.expected) << "main position: " << c.content;
  }
}

// ReadPath into buffers too small, exactly large enough and larger: the full length comes back,
// the bytes that fit are written and no other byte is touched.
TEST(MarkupRead, ReadPathGivesTheTextAsGetChildData) {
  const std::string_view path[] = {"m", "v"};
  for (const TextCase& c : kTexts) {
    const CMarkupSTL doc = Parsed(std::string("<m><v>") + c.content + "</v></m>");
    const std::string text = AtChild(doc.GetDoc(), "m", "v").GetChildData();
    // The sizes include one byte short of the text; for an empty text nothing is subtracted, since
    // 0 - 1 would wrap round to a huge size_t.
    for (size_t size : {size_t{0}, size_t{1}, size_t{3}, text.size() - (text.empty() ? 0 : 1),
                        text.size(), text.size() + 4}) {
      // Eight spare bytes exceed the largest size passed, text.size() + 4, so a write past the
      // given size shows as a changed '#'.
      std::string buffer(text.size() + 8, '#');
      size_t length = 99;
      EXPECT_EQ(doc.ReadPath(path, 2, &buffer[0], size, length), 2u) << c.content;
      // Length reports the whole text even when it was cut, which lets a caller see that the
      // buffer was too small.
      EXPECT_EQ(length, text.size()) << c.content;
      const size_t written = std::min(size, text.size());
      // For the text "80" and size 1 the buffer must hold "8" and nine '#'; no terminating zero is
      // added.
      EXPECT_EQ(buffer, text.substr(0, written) + std::string(buffer.size() - written, '#'))
          << c.content << " into " << size << " bytes";
    }
  }
}

// Each name is looked up as FindElem and FindChildElem would: the first from the position, the
// others from the first child; the position stays where it was.
TEST(MarkupRead, ReadPathFindsAsFindElemFromThePositionAndLeavesIt) {
  const std::string text =
      "<r><a><x>1</x><x>2</x></a><a><y>3</y></a><b><x>a<i/>b</x><e/></b></r>";
  const struct {
    std::vector<std::string_view> path;
    size_t found;
    // The search does not go back to try another branch: r, a, y stops at 2 because the first a
    // has no y, though the second has one. An empty name matches any element, and an element with
    // children counts as found but reads empty.
    const char* data;  // when all were found
  } kPaths[] = {
      {{"r", "a", "x"}, 3, "1"},       {{"r", "a", "y"}, 2, ""},     {{"r", "b", "x"}, 3, ""},
      {{"r", "b", "e"}, 3, ""},        {{"r", "c"}, 1, ""},          {{"q"}, 0, ""},
      {{"r", ""}, 2, ""},              {{"r"}, 1, ""},               {{"r", "a"}, 2, ""},
  };
  CMarkupSTL doc = Parsed(text);
  // One document serves all rows. Had a call moved the position, the next search for r would start
  // after the root and fail.
  for (const auto& c : kPaths) {
    char buffer[8] = {};
    // The value 99 is a marker that no row's data could give, so an untouched length can be told
    // from one set to 0.
    size_t length = 99;
    EXPECT_EQ(doc.ReadPath(c.path.data(), c.path.size(), buffer, sizeof buffer, length), c.found)
        << c.path.back();
    if (c.found == c.path.size()) {
      EXPECT_EQ(std::string(buffer, length), c.data) << c.path.back();
    } else {
      EXPECT_EQ(length, 99u) << "length is set only when every name is found";
    }
  }
  // From a position: the first name is searched after the main position.
  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("a"));
  const std::string_view next[] = {"a", "y"};
  char buffer[8];
  size_t length = 0;
  // With the first a as main position, the search begins at the next sibling and reaches the
  // second a, the one that holds y.
  EXPECT_EQ(doc.ReadPath(next, 2, buffer, sizeof buffer, length), 2u);
  EXPECT_EQ(std::string(buffer, length), "3");
  EXPECT_EQ(doc.GetTagName(), "a");
  // The second a has no x, so this find would fail if ReadPath had moved the position.
  ASSERT_TRUE(doc.FindChildElem("x"));
  EXPECT_EQ(doc.GetChildData(), "1") << "the position is the first a's still";
}

TEST(MarkupRead, ElementWithChildrenOrEmptyTagReadsEmpty) {
  for (const char* text : {"<m><v>a<b/>c</v></m>", "<m><v/></m>", "<m><v x='1' /></m>"}) {
    CMarkupSTL doc = AtChild(text, "m", "v");
    EXPECT_EQ(doc.GetChildData(), "") << text;
  }
  // Text before a child does not count either: one child element is enough to make the data empty.
  CMarkupSTL doc = Parsed("<m>text<v/></m>");
  ASSERT_TRUE(doc.FindElem("m"));
  EXPECT_EQ(doc.GetData(), "");
}

TEST(MarkupRead, NoPositionReadsEmpty) {
  CMarkupSTL doc = Parsed("<m>x</m>");
  // Before any find there is no main position, so the root's text is not returned although the
  // document has one.
  EXPECT_EQ(doc.GetData(), "");
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetChildData(), "");
  EXPECT_EQ(doc.GetData(), "x");
}

TEST(MarkupRead, TagNameEndsBeforeAttributes) {
  // The name must stop at a tab as well as at a space, and the end tag may carry white space
  // before its >.
  CMarkupSTL doc = AtChild("<m a='1'><v\tb=\"2\">x</v\t></m>", "m", "v");
  EXPECT_EQ(doc.GetTagName(), "m");
  EXPECT_EQ(doc.GetChildTagName(), "v");
}

}  // namespace
