// Element text: escaping a value for writing, and reading an element's content as text.
#ifndef CONFIGFILEPLUGIN_XML_XMLTEXT_H
#define CONFIGFILEPLUGIN_XML_XMLTEXT_H

#include <cstddef>
#include <string>

namespace cfp::xml {

// The value with "<", "&" and ">" written as "&lt;", "&amp;" and "&gt;"; every other byte
// unchanged. Null reads as empty.
std::string EscapeText(const char* value);

// True when the UTF-8 text holds only characters that XML 1.0 allows in a document: tab, LF,
// CR, U+0020-U+D7FF, U+E000-U+FFFD and U+10000-U+10FFFF. The text must be valid UTF-8, as the
// conversions from UTF-16 make it; the other control characters and U+FFFE and U+FFFF fail.
bool IsXmlText(const std::string& text);

// The text that the content of an element without child elements stands for. When the content,
// after leading spaces, tabs, CRs and LFs, begins with a CDATA section that closes inside it,
// that section's content alone, unchanged. Otherwise the whole content with the five
// predefined entities and decimal and hexadecimal character references turned into UTF-8; a
// reference to no allowed character (0, a surrogate, above U+10FFFF) and an "&" that starts
// no reference stay as they are.
std::string ReadText(const char* content, size_t size);
// The same text written to buffer: returns its length in bytes and writes its first
// min(length, bufferSize) bytes, without a terminator and without allocating.
size_t ReadTextInto(const char* content, size_t size, char* buffer, size_t bufferSize);

}  // namespace cfp::xml

#endif
