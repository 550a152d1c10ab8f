// What a document holds beside its text, and how its text and index grow under edits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "xml/MarkupDocument.h"
#include "xml/MarkupSTL.h"

using namespace cfp;

namespace {

// A settings file of the given number of modules of 16 items, with values of 16 to 40 bytes.
std::string SettingsText(size_t modules) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n";
  for (size_t m = 0; m < modules; ++m) {
    text += "<Module" + std::to_string(m) + ">\r\n";
    for (size_t i = 0; i < 16; ++i) {
      const std::string item = "<Item" + std::to_string(i) + ">";
      // The remainder runs from 0 to 24, hence values of 16 to 40 bytes: item 3 of module 0 gives
      // 3 * 7 % 25 = 21, so 37 bytes. Without its first character the start tag "<Item3>" leaves
      // "Item3>" to finish the end tag.
      text += item + std::string(16 + (m * 16 + i) * 7 % 25, 'v') + "</" + item.substr(1) + "\r\n";
    }
    text += "</Module" + std::to_string(m) + ">\r\n";
  }
  return text + "</vexadoc>\r\n";
}

// Capacities are summed instead of sizes, so room that is reserved but unused counts against the
// index too.
size_t IndexBytes(const xml::MarkupDocument& doc) {
  return doc.elements.capacity() * sizeof(xml::Element) + doc.names.CapacityBytes();
}

TEST(MarkupMemory, IndexOfASettingsFileTakesAFractionOfItsText) {
  for (size_t modules : {8, 1000, 20000}) {
    xml::MarkupDocument doc;
    doc.text = SettingsText(modules);
    std::string error;
    ASSERT_TRUE(doc.Parse(error)) << error;
    const double ratio = static_cast<double>(IndexBytes(doc)) / doc.text.size();
    EXPECT_LT(ratio, 0.2) << modules << " modules";
    // Root, modules and their 16 items make 17 * modules + 1 elements, 137 for 8 modules; the low
    // ratio must hold with room for them all.
    EXPECT_GE(doc.elements.capacity(), 17 * modules + 1);
  }
}

// Loading builds no table of names: the first lookup among many siblings makes it, once.
TEST(MarkupMemory, NameTableIsMadeByTheFirstLookupThatNeedsIt) {
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc(SettingsText(2000)));
  xml::MarkupDocument parsed;
  parsed.text = doc.GetDoc();
  std::string error;
  ASSERT_TRUE(parsed.Parse(error)) << error;
  const size_t loaded = parsed.names.CapacityBytes();
  EXPECT_LT(loaded, 64u) << "only the list of crowded parents";
  ASSERT_TRUE(parsed.names.Ready(parsed));
  const size_t made = parsed.names.CapacityBytes();
  // The bound is one 32-bit number for each of the 2000 sibling modules, 8000 bytes.
  EXPECT_GT(made, 2000 * sizeof(uint32_t));
  ASSERT_TRUE(parsed.names.Ready(parsed));
  // A second call must find the table in place and add nothing to it.
  EXPECT_EQ(parsed.names.CapacityBytes(), made);
  ASSERT_TRUE(doc.FindElem());
  ASSERT_TRUE(doc.FindChildElem("Module1999"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindChildElem("Item3"));
  // Here the remainder is 31987 * 7 % 25 = 9, so 25 bytes are expected. Item3 of the module before
  // has 38, so landing there would show.
  EXPECT_EQ(doc.GetChildData(), std::string(16 + (1999 * 16 + 3) * 7 % 25, 'v'));
}

// A run of additions reallocates text and index a number of times logarithmic in the growth.
TEST(MarkupMemory, AdditionsGrowTextAndIndexGeometrically) {
  xml::MarkupDocument doc;
  doc.text = SettingsText(100);
  std::string error;
  ASSERT_TRUE(doc.Parse(error)) << error;
  std::set<size_t> textCapacities, indexCapacities;
  for (int i = 0; i < 5000; ++i) {
    doc.AddChild(1, "Added" + std::to_string(i), "a value of some thirty bytes....", nullptr);
    textCapacities.insert(doc.text.capacity());
    indexCapacities.insert(doc.elements.capacity());
  }
  // Each distinct capacity marks a reallocation; growing to the exact size at every addition would
  // give thousands of them.
  EXPECT_LT(textCapacities.size(), 30u);
  EXPECT_LT(indexCapacities.size(), 40u);
}

TEST(MarkupMemory, EditThatFitsKeepsTheTextInPlace) {
  CMarkupSTL doc;
  ASSERT_TRUE(doc.SetDoc(SettingsText(10)));
  ASSERT_TRUE(doc.FindElem());
  ASSERT_TRUE(doc.FindChildElem("Module3"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindChildElem("Item4"));
  const char* const before = doc.GetDoc().data();
  // The old value has 16 + 52 * 7 % 25 = 30 bytes, so this edit shrinks the text and needs no new
  // buffer.
  ASSERT_TRUE(doc.SetChildData("short"));
  ASSERT_TRUE(doc.RemoveChildElem());
  EXPECT_EQ(doc.GetDoc().data(), before);
  ASSERT_TRUE(doc.AddChildElem("New", "value"));
  // An addition may move the text, so the address is taken afresh before the next one is judged.
  const char* const grown = doc.GetDoc().data();
  ASSERT_TRUE(doc.AddChildElem("Next", "value"));
  EXPECT_EQ(doc.GetDoc().data(), grown) << "the first growth left room";
}

}  // namespace
