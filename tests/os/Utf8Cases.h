// Texts for the UTF-8 conversions: valid text up to U+10FFFF, and every kind of malformed input
// whose replacement a platform decides.
#ifndef CFP_TESTS_OS_UTF8CASES_H
#define CFP_TESTS_OS_UTF8CASES_H

#include <string>
#include <vector>

#include "WideChar.h"

// UTF-8 bytes: valid, overlong, truncated, encoded surrogates, past U+10FFFF, stray
// continuation bytes, and each byte 0x80-0xFF alone and between letters.
inline std::vector<std::string> Utf8Inputs() {
  std::vector<std::string> inputs = {
      "",
      "plain ASCII",
      "\xC3\xA9\xE2\x82\xAC",
      "\xEF\xBF\xBF\xEF\xBF\xBE",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x80\xAF",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\xAF",
      "\xF0\x8F\xBF\xBF",
      "\xC0\x80\x80\x80z",
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "a\xE2\x82"
      "b",
      "\xF0\x9F\x98"
      "a",
      "\xE2\x82\xE2\x82\xAC",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xED\xA0\xBD\xED\xB8\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xF7\xBF\xBF\xBF",
      "\xF8\x88\x80\x80\x80",
      "\xFC\x84\x80\x80\x80\x80",
      "\xFE\xFF",
      "\x80",
      "\xBF\x80",
      "a\x80\x80"
      "b",
      "x\xC3\xA9\x80\xE2\x82\xACy\xC0\x80z\xF0\x9F\x98\x80",
  };
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    inputs.push_back(std::string(1, static_cast<char>(byte)));
    inputs.push_back("a" + std::string(1, static_cast<char>(byte)) + "b");
  }
  return inputs;
}

// UTF-16 units: pairs, U+FFFF, and lone lead and trail surrogates in every position.
inline std::vector<WideString> Utf16Inputs() {
  return {
      {},
      {'a', 'b', 'c'},
      {0xE9, 0x20AC, 0xFFFF, 0xFFFE},
      {0xD83D, 0xDE00},
      {0xDBFF, 0xDFFF},
      {0xD800},
      {0xDC00},
      {'a', 0xD800},
      {0xD800, 'a'},
      {0xDFFF, 0xD800},
      {0xD800, 0xD800, 0xDC00},
      {0xD83D, 0xDE00, 0xDE00},
      {0xDC80, 'x', 0xDCFF},
  };
}

#endif
