// The code page 65001 conversions into a caller's buffer give what the allocating ones give,
// tell the full length, and never write past the buffer.
#include <gtest/gtest.h>

#include "Utf8Cases.h"
#include "os/Os.h"

using namespace cfp;

namespace {

// A buffer of capacity units followed by guards that no conversion may touch.
template <typename Unit>
struct GuardedBuffer {
  explicit GuardedBuffer(size_t capacity) : units(capacity + kGuards, kGuard), capacity(capacity) {}
  bool GuardsIntact() const {
    for (size_t i = capacity; i < units.size(); ++i)
      if (units[i] != kGuard) return false;
    return true;
  }
  static const size_t kGuards = 8;
  static constexpr Unit kGuard = static_cast<Unit>(0x5A);
  std::basic_string<Unit> units;
  size_t capacity;
};

// The conversion into a buffer against the allocating one's expected result, at every
// capacity from none to one more than needed; shown names the input in failures.
template <typename Unit, typename In, typename Convert>
void ExpectAtEveryCapacity(const In& input, const std::basic_string<Unit>& expected,
                           Convert convert, const std::string& shown) {
  for (size_t capacity = 0; capacity <= expected.size() + 1; ++capacity) {
    GuardedBuffer<Unit> buffer(capacity);
    size_t length = 12345;
    const bool fit = convert(input.data(), input.size(), &buffer.units[0], capacity, length);
    EXPECT_EQ(length, expected.size()) << shown;
    EXPECT_EQ(fit, capacity >= expected.size()) << shown;
    EXPECT_TRUE(buffer.GuardsIntact()) << shown << " in " << capacity;
    if (fit) {
      EXPECT_EQ(buffer.units.substr(0, length), expected) << shown;
    }
  }
}

}  // namespace

TEST(Utf8Conversion, Utf8ToUtf16MatchesTheAllocatingConversionAtEveryCapacity) {
  for (const std::string& input : Utf8Inputs()) {
    WideString expected;
    ASSERT_TRUE(os::MultiByteToUtf16(input.c_str(), 65001, expected));
    ExpectAtEveryCapacity(input, expected, os::Utf8ToUtf16, testing::PrintToString(input));
  }
}

TEST(Utf8Conversion, Utf16ToUtf8MatchesTheAllocatingConversionAtEveryCapacity) {
  for (const WideString& input : Utf16Inputs()) {
    std::string expected;
    ASSERT_TRUE(os::Utf16ToMultiByte(input.c_str(), 65001, expected));
    ExpectAtEveryCapacity(input, expected, os::Utf16ToUtf8, testing::PrintToString(expected));
  }
}

// Valid text and lone surrogates convert alike on every platform.
TEST(Utf8Conversion, GivesTheExactUnitsOfValidTextAndReplacesLoneSurrogates) {
  struct Case {
    WideString utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {{'a', 0xE9, 0x20AC, 0xFFFF}, "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
      {{0xD83D, 0xDE00, 0xDBFF, 0xDFFF}, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {{'a', 0xD800, 'b', 0xDC00},
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {{0xDFFF, 0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    char bytes[16];
    size_t length = 0;
    ASSERT_TRUE(os::Utf16ToUtf8(c.utf16.data(), c.utf16.size(), bytes, sizeof bytes, length));
    EXPECT_EQ(std::string(bytes, length), c.utf8);
  }
  const std::string valid = "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  const WideString units = {'a', 0xE9, 0x20AC, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF};
  WideChar wide[16];
  size_t length = 0;
  ASSERT_TRUE(os::Utf8ToUtf16(valid.data(), valid.size(), wide, 16, length));
  EXPECT_EQ(WideString(wide, length), units);
}
