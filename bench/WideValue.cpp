#include "WideValue.h"

#include <cstring>

#include <utf8.h>

uint32_t CopyWideValue(const char* text, WideChar* buffer, uint32_t size) {
  if (text == nullptr) return 0;
  // A UTF-8 text never has more UTF-16 units than bytes.
  const size_t bytes = std::strlen(text);
  if (bytes >= size) return 0;
  WideChar* end = utf8::unchecked::utf8to16(text, text + bytes, buffer);
  *end = 0;
  return static_cast<uint32_t>(end - buffer + 1);
}
