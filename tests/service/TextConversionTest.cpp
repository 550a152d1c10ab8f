// Conversions between UTF-16 and multibyte text.
#include <gtest/gtest.h>

#include "win32/TextConversion.h"

using namespace cfp;

namespace {

// Checks each direction against literal values, so that an error made alike in both directions
// cannot cancel itself out. The two constants hold the same text, with characters of one, two,
// three and four UTF-8 bytes; the last one becomes a surrogate pair. The other cases fix the
// edges: malformed input is replaced, and an unknown code page gives an empty string.
const char kMixedUtf8[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // Grüße € 😀
const WideChar kMixedUtf16[] = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x20AC, ' ', 0xD83D, 0xDE00, 0};

}  // namespace

TEST(TextConversion, RoundTripsUtf8ThroughUtf16) {
  EXPECT_EQ(MultiByteToWide(kMixedUtf8, kCodePageUtf8), WideString(kMixedUtf16));
  EXPECT_EQ(WideToMultiByte(kMixedUtf16, kCodePageUtf8), kMixedUtf8);
}

TEST(TextConversion, GivesEmptyStringsForNullAndEmptyInput) {
  EXPECT_EQ(MultiByteToWide(nullptr, kCodePageUtf8), WideString());
  EXPECT_EQ(WideToMultiByte(nullptr, kCodePageUtf8), std::string());
  EXPECT_EQ(MultiByteToWide("", kCodePageUtf8), WideString());
  EXPECT_EQ(WideToMultiByte(CFP_WIDE(""), kCodePageDefault), std::string());
}

TEST(TextConversion, ReplacesMalformedInputInsteadOfFailing) {
  // The byte 0xFF never occurs in UTF-8, so it alone becomes U+FFFD and the b after it survives.
  const WideChar kReplaced[] = {'a', 0xFFFD, 'b', 0};
  EXPECT_EQ(MultiByteToWide("a\xFF"
                            "b",
                            kCodePageUtf8),
            WideString(kReplaced));
  // A lead surrogate without its partner becomes EF BF BD, which is U+FFFD in UTF-8.
  const WideChar kLoneSurrogate[] = {'a', 0xD800, 'b', 0};
  EXPECT_EQ(WideToMultiByte(kLoneSurrogate, kCodePageUtf8),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(TextConversion, ConvertsLongTextWhole) {
  const WideString wide(5000, 'x');
  EXPECT_EQ(WideToMultiByte(wide.c_str(), kCodePageUtf8), std::string(5000, 'x'));
  EXPECT_EQ(MultiByteToWide(std::string(5000, 'y').c_str(), kCodePageUtf8), WideString(5000, 'y'));
}

TEST(TextConversion, UnknownCodePageGivesEmptyString) {
  EXPECT_EQ(MultiByteToWide("abc", 12345), WideString());
  EXPECT_EQ(WideToMultiByte(CFP_WIDE("abc"), 12345), std::string());
}
