// Hands a decoded UTF-8 value out as the service does: as UTF-16 with its terminating zero in
// the caller's buffer, without allocating.
#ifndef CONFIGFILEPLUGIN_BENCH_WIDEVALUE_H
#define CONFIGFILEPLUGIN_BENCH_WIDEVALUE_H

#include <cstdint>

#include "WideChar.h"

// The value's length plus one in UTF-16 units, or 0 (buffer untouched) when text is null or
// its bytes and the zero would not fit.
uint32_t CopyWideValue(const char* text, WideChar* buffer, uint32_t size);

#endif
