// The character classes of markup: XML 1.0 white space and Names.
#ifndef CONFIGFILEPLUGIN_XML_XMLNAME_H
#define CONFIGFILEPLUGIN_XML_XMLNAME_H

#include <cstddef>

namespace cfp::xml {

// XML white space: space, tab, CR and LF.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
