// On POSIX the conversions are the library's own: they give, byte for byte, what utfcpp gives
// with every malformed sequence replaced (code page 65001), and keep every file name (code page
// 0) as utfcpp's validation splits it into UTF-8 and escaped bytes.
#include <gtest/gtest.h>

#include <iterator>

#include <utf8.h>

#include "Utf8Cases.h"
#include "os/Os.h"

using namespace cfp;

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

WideString UtfcppUtf8ToUtf16(const std::string& text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  WideString out;
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::string UtfcppUtf16ToUtf8(WideString units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const bool paired = units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                        units[i + 1] <= 0xDFFF;
    if (IsSurrogate(units[i]) && paired) {
      ++i;
    } else if (IsSurrogate(units[i])) {
      units[i] = 0xFFFD;
    }
  }
  std::string out;
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  return out;
}

// A file name's bytes: the valid runs as UTF-16, every other byte b as U+DC00 + b.
WideString UtfcppFileName(const std::string& name) {
  WideString out;
  std::string::const_iterator it = name.begin();
  for (;;) {
    const std::string::const_iterator bad = utf8::find_invalid(it, name.end());
    utf8::unchecked::utf8to16(it, bad, std::back_inserter(out));
    if (bad == name.end()) return out;
    out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(*bad));
    it = bad + 1;
  }
}

}  // namespace

TEST(Utf8ConversionPosix, Utf8GivesWhatUtfcppGives) {
  for (const std::string& input : Utf8Inputs()) {
    WideString out;
    ASSERT_TRUE(os::MultiByteToUtf16(input.c_str(), 65001, out));
    EXPECT_EQ(out, UtfcppUtf8ToUtf16(input)) << testing::PrintToString(input);
    ASSERT_TRUE(os::MultiByteToUtf16(input.c_str(), 0, out));
    EXPECT_EQ(out, UtfcppFileName(input)) << testing::PrintToString(input);
    std::string back;
    ASSERT_TRUE(os::Utf16ToMultiByte(out.c_str(), 0, back));
    EXPECT_EQ(back, input);
  }
}

TEST(Utf8ConversionPosix, Utf16GivesWhatUtfcppGives) {
  for (const WideString& input : Utf16Inputs()) {
    std::string out;
    ASSERT_TRUE(os::Utf16ToMultiByte(input.c_str(), 65001, out));
    EXPECT_EQ(out, UtfcppUtf16ToUtf8(input)) << testing::PrintToString(out);
  }
}

// Zero bytes are text like any other when the size is given.
TEST(Utf8ConversionPosix, ConvertsZeroUnitsInsideTheGivenSize) {
  const std::string bytes("a\0\xC3\xA9", 4);
  WideChar wide[4];
  size_t length = 0;
  ASSERT_TRUE(os::Utf8ToUtf16(bytes.data(), bytes.size(), wide, 4, length));
  EXPECT_EQ(WideString(wide, length), (WideString{'a', 0, 0xE9}));
  char back[4];
  ASSERT_TRUE(os::Utf16ToUtf8(wide, length, back, sizeof back, length));
  EXPECT_EQ(std::string(back, length), bytes);
}
