// The wide character type of every interface: one UTF-16 code unit on every platform.
#ifndef CONFIGFILEPLUGIN_WIDECHAR_H
#define CONFIGFILEPLUGIN_WIDECHAR_H

#include <cwchar>
#include <string>

// wchar_t is a UTF-16 unit where it is 16 bits wide (Windows); elsewhere it is 32 bits and
// char16_t takes its place, so that the byte layout of the interfaces is the same. CFP_WIDE
// makes a WideChar literal.
#if WCHAR_MAX <= 0xFFFF
typedef wchar_t WideChar;
#define CFP_WIDE(text) L##text
#else
typedef char16_t WideChar;
#define CFP_WIDE(text) u##text
#endif

typedef std::basic_string<WideChar> WideString;

#endif
