// Conversions between wide and multibyte strings; the OS layer does the work.
#include "win32/TextConversion.h"

#include "os/Os.h"

namespace cfp {

WideString MultiByteToWide(const char* text, uint32_t codePage) {
  WideString result;
  if (text == nullptr || !os::MultiByteToUtf16(text, codePage, result)) return WideString();
  return result;
}

std::string WideToMultiByte(const WideChar* text, uint32_t codePage) {
  std::string result;
  if (text == nullptr || !os::Utf16ToMultiByte(text, codePage, result)) return std::string();
  return result;
}

}  // namespace cfp
