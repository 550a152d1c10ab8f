// Hostile documents: each loads or fails cleanly, in time linear in its size. Each is timed
// against a plain settings-like document of the same size in the same run, so that the test
// needs no absolute time. Elements packed densely cost some times more per byte than the
// plain document's; a step that is quadratic in the size would be thousands of times slower
// at these sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "xml/MarkupSTL.h"

namespace {

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A plain document of about size bytes: a root holding short items.
std::string Plain(size_t size) {
  const std::string item = "<Item>value &amp; more</Item>\r\n";
  return "<vexadoc>\r\n" + Repeated(item, size / item.size()) + "</vexadoc>";
}

// The fastest of three loads, in seconds, and whether the text loaded.
double LoadSeconds(const std::string& text, bool& loaded) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    CMarkupSTL doc;
    const auto start = std::chrono::steady_clock::now();
    loaded = doc.SetDoc(std::string(text));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

struct Hostile {
  const char* name;
  std::string text;
  bool loads;
};

std::vector<Hostile> HostileDocuments() {
  const size_t kMiB = 1 << 20;
  const std::string body = Repeated("<a>text</a>", 4 * kMiB / 11);
  std::string attributes = "<r";
  for (size_t i = 0; attributes.size() < 10 * kMiB; ++i)
    attributes += " a" + std::to_string(i) + "=\"v\"";
  const std::string name(kMiB, 'n');
  return {
      {"1,000,000-deep nesting", Repeated("<d>", 1000000) + Repeated("</d>", 1000000), true},
      {"1,000,000-deep nesting left open", Repeated("<d>", 1000000), false},
      {"64 MB of text", "<r>" + std::string(64 * kMiB, 'x') + "</r>", true},
      {"10 MB of attributes on one element", attributes + "/>", true},
      {"1 MB names", "<" + name + ">x</" + name + ">", true},
      {"1 MB name with another end tag", "<" + name + ">x</" + name + "m>", false},
      {"unterminated comment at the end", "<r>" + body + "<!-- " + body, false},
      {"unterminated CDATA at the end", "<r>" + body + "<![CDATA[" + body, false},
      {"unterminated quote at the end", "<r>" + body + "<a b=\"" + body, false},
      {"invalid UTF-8 in text", "<r>" + Repeated("\xFF\xC3(\xED\xA0\x80", kMiB) + "</r>", true},
      {"references to no character",
       "<r>" + Repeated("&#0;&#xD800;&#x110000;&#99999999999;", kMiB / 4) + "</r>", true},
  };
}

}  // namespace

TEST(MarkupHostile, EachLoadsOrFailsInTimeLinearInItsSize) {
  for (const Hostile& hostile : HostileDocuments()) {
    bool loaded = false, plainLoaded = false;
    const double seconds = LoadSeconds(hostile.text, loaded);
    const double plainSeconds = LoadSeconds(Plain(hostile.text.size()), plainLoaded);
    ASSERT_TRUE(plainLoaded);
    EXPECT_EQ(loaded, hostile.loads) << hostile.name;
    const double ratio = seconds / std::max(plainSeconds, 1e-6);
    std::cout << hostile.name << ": " << hostile.text.size() << " bytes, " << ratio
              << " x the time of a plain document\n";
    EXPECT_LT(ratio, 50.0) << hostile.name;
  }
}

// Text that stands for no character is given back as written, whatever its length.
TEST(MarkupHostile, ReferencesToNoCharacterReadBackAsWritten) {
  const std::string references = Repeated("&#0;&#xD800;&#x110000;", 100000);
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc(("<r>" + references + "</r>").c_str()));
  ASSERT_TRUE(doc.FindElem("r"));
  EXPECT_EQ(doc.GetData(), references);
}
