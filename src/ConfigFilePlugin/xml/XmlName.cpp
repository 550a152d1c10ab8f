// Name scanning: a byte table for ASCII, the code point ranges of XML 1.0 for the rest.
#include "xml/XmlName.h"

#include <cstdint>
#include <cstring>

#include "os/Utf8.h"

namespace cfp::xml {
namespace {

// kNameStart holds the kNameChar bit too, so a single test of that bit takes both classes;
// kMultiByte shares no bit with it and stops the ASCII loops.
enum : uint8_t { kOther = 0, kNameChar = 1, kNameStart = 3, kMultiByte = 4 };

struct NameTable {
  uint8_t cls[256];
  NameTable() : cls() {
    for (unsigned c = 0; c < 0x80; ++c) {
      cls[c] = IsAsciiNameStart(c) ? kNameStart : IsAsciiNameChar(c) ? kNameChar : kOther;
    }
    for (unsigned c = 0x80; c < 0x100; ++c) cls[c] = kMultiByte;
  }
};

const NameTable kTable;

// Only for code points from 0x80 up: ASCII is answered by the table. The gaps at 0xD7 and 0xF7
// leave out the multiplication and division signs.
bool IsNameStartCodePoint(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCodePoint(uint32_t c) {
  return IsNameStartCodePoint(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace

size_t ScanName(const char* begin, const char* end) {
  const unsigned char* const first = reinterpret_cast<const unsigned char*>(begin);
  const unsigned char* const last = reinterpret_cast<const unsigned char*>(end);
  // A digit, "-" or "." would pass the loop below, so it is refused here as a first byte: "-y"
  // gives 0.
  if (first == last || kTable.cls[*first] == kNameChar) return 0;
  const unsigned char* p = first;
  for (;;) {
    // ASCII name characters in a tight loop; the code point ranges only for other bytes.
    uint8_t cls = kOther;
    while (p < last && ((cls = kTable.cls[*p]) & kNameChar) != 0) ++p;
    if (p == last || cls != kMultiByte) break;
    char32_t cp = 0;
    const size_t length = os::DecodeUtf8(p, static_cast<size_t>(last - p), cp);
    // p is still first only when the name opens with this character, which then needs the narrower
    // start ranges; U+00B7 may follow but not open a name.
    if (length == 0 || !(p == first ? IsNameStartCodePoint(cp) : IsNameCodePoint(cp))) break;
    p += length;
  }
  return static_cast<size_t>(p - first);
}

size_t NameLength(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* const first = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = first;
  uint8_t cls = kOther;
  while (((cls = kTable.cls[*p]) & kNameChar) != 0) ++p;
  // The terminator's class is kOther, so the loop above ends there at the latest.
  if (cls != kMultiByte) {
    // "a b" stops at the space and "1a" starts with a digit: both give 0.
    return *p == '\0' && kTable.cls[*first] == kNameStart ? static_cast<size_t>(p - first) : 0;
  }
  // A character beyond ASCII: the code point ranges, over the whole text.
  const size_t length = std::strlen(text);
  // ScanName may stop early, so only a scan that reaches the terminator counts.
  return ScanName(text, text + length) == length ? length : 0;
}

}  // namespace cfp::xml
