// The character classes of markup: XML 1.0 white space and Names.
#ifndef CONFIGFILEPLUGIN_XML_XMLNAME_H
#define CONFIGFILEPLUGIN_XML_XMLNAME_H

#include <cstddef>

namespace cfp::xml {

// XML white space: space, tab, CR and LF.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ASCII characters that an XML Name may start with (letters, ":" and "_"), and those that
// may follow (also digits, "-" and "."); every other code point below 0x80 is in no name.
constexpr bool IsAsciiNameStart(unsigned c) {
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == ':' || c == '_';
}
constexpr bool IsAsciiNameChar(unsigned c) {
  return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Length of the longest XML 1.0 Name (fifth edition) that begins at begin and ends no later
// than end, in bytes of UTF-8; 0 when no name begins there. Bytes that are not UTF-8 end the
// name.
size_t ScanName(const char* begin, const char* end);

// The length of the zero-terminated text when it is one whole XML Name, in one pass for ASCII;
// 0 otherwise. Null and empty are not names.
size_t NameLength(const char* text);
// True when the zero-terminated text is one whole XML Name.
inline bool IsName(const char* text) { return NameLength(text) != 0; }

// True for the bytes that can follow an element's name in its tag: white space, "/" and ">".
// None of them can be part of a name, so a name that matches byte for byte and is followed by
// one of them is the whole name.
inline bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>'; }

}  // namespace cfp::xml

#endif
