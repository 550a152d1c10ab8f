// Code points one at a time, as UTF-8 sequences and UTF-16 surrogates: what the POSIX
// conversions, the document class's names and character references, and the service's checks
// of UTF-16 text share.
#ifndef CONFIGFILEPLUGIN_OS_UTF8_H
#define CONFIGFILEPLUGIN_OS_UTF8_H

#include <cstddef>

namespace cfp::os {

// The two halves of a UTF-16 surrogate pair.
inline bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// The code point of a pair.
inline char32_t CombineSurrogates(char32_t lead, char32_t trail) {
  return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

// The length of the well-formed UTF-8 sequence at text (size bytes, at least 1), with its code
// point in point; 0 when none starts there: no lead byte, too few continuation bytes, an
// overlong form, a surrogate or a point past U+10FFFF.
inline size_t DecodeUtf8(const unsigned char* text, size_t size, char32_t& point) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  const size_t length = (lead >> 5) == 0x6    ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
  if (length == 0 || length > size) return 0;
  char32_t decoded = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    decoded = (decoded << 6) | (text[i] & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (decoded < least || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF)) return 0;
  point = decoded;
  return length;
}

// Writes the UTF-8 form of point (at most U+10FFFF) to out, which has room for four bytes, and
// returns its length.
inline size_t EncodeUtf8(char32_t point, char* out) {
  if (point < 0x80) {
    out[0] = static_cast<char>(point);
    return 1;
  }
  const size_t length = point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
  // The lead byte's marks: 0xC0, 0xE0 or 0xF0 for two, three or four bytes.
  const char32_t marks = (0xFF00u >> length) & 0xFFu;
  out[0] = static_cast<char>(marks | (point >> (6 * (length - 1))));
  for (size_t i = 1; i < length; ++i) {
    out[i] = static_cast<char>(0x80 | ((point >> (6 * (length - 1 - i))) & 0x3F));
  }
  return length;
}

}  // namespace cfp::os

#endif
