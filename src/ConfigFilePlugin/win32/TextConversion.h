// Conversions between the interface's wide strings and multibyte strings.
#ifndef CONFIGFILEPLUGIN_TEXTCONVERSION_H
#define CONFIGFILEPLUGIN_TEXTCONVERSION_H

#include <cstdint>
#include <string>

#include "WideChar.h"

namespace cfp {

// Code pages the service uses.
enum : uint32_t {
  kCodePageDefault = 0,   // the system's multibyte code page, for file paths
  kCodePageUtf8 = 65001,  // names and values inside the documents
};

// Both stop at the terminating zero and give an empty string for a null input and when the
// system cannot convert (an unknown code page). Malformed input and unmappable characters come
// out as the system's replacement character; they never make a conversion fail. Exhausted
// memory throws std::bad_alloc, so that it is never taken for an empty text: the operations
// that convert catch it as the failure it is.
WideString MultiByteToWide(const char* text, uint32_t codePage);
std::string WideToMultiByte(const WideChar* text, uint32_t codePage);

}  // namespace cfp

#endif
