// Whole names: the one pass over an ASCII name and the code point rules beyond ASCII give the
// length of a text that is one XML Name, and 0 for any other.
#include <gtest/gtest.h>

#include "xml/XmlName.h"

using namespace cfp;

namespace {

struct NameCase {
  const char* text;
  size_t length;
};

const NameCase kNames[] = {
    {"Item8", 5},     {"a", 1},
    {"_x:y-z.0", 8},  {"\xC3\xA9t\xC3\xA9", 5},  // "été": a start character beyond ASCII
    {"a\xC2\xB7", 3},                            // U+00B7 may follow, not start
    {"", 0},          {"8Item", 0},
    {"-a", 0},        {"Item 8", 0},
    {"Item8>", 0},    {"a\xC2\xB7 ", 0},
    {"\xC2\xB7", 0},  {"a\xFF", 0},  // not UTF-8
    {"a\xC3", 0},                    // a sequence cut short
};

}  // namespace

TEST(XmlName, NameLengthIsTheLengthOfAWholeNameAndZeroForAnyOtherText) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(xml::NameLength(c.text), c.length) << c.text;
    EXPECT_EQ(xml::IsName(c.text), c.length != 0) << c.text;
  }
  EXPECT_EQ(xml::NameLength(nullptr), 0u);
}
