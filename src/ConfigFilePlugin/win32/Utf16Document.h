// Settings files saved in UTF-16, as editors save "Unicode" text, read as the UTF-8 text that
// the settings documents hold.
#ifndef CONFIGFILEPLUGIN_UTF16DOCUMENT_H
#define CONFIGFILEPLUGIN_UTF16DOCUMENT_H

#include <string>

namespace cfp {

// True when bytes begin with a UTF-16 byte order mark (FF FE: little endian; FE FF: big
// endian). text then receives the same document in UTF-8: the mark becomes the UTF-8 byte
// order mark, and the name in an encoding declaration of the XML declaration becomes "UTF-8",
// so that the text says truly what it is once it is saved. text is left as it was when the
// bytes are no well-formed UTF-16 (an odd count, an unpaired surrogate). False, text left as it
// was, for every other file.
bool Utf16DocumentToUtf8(const std::string& bytes, std::string& text);

}  // namespace cfp

#endif
