// The parser that builds the element index of a document text in one pass.
#ifndef CONFIGFILEPLUGIN_XML_MARKUPPARSER_H
#define CONFIGFILEPLUGIN_XML_MARKUPPARSER_H

#include <string>
#include <vector>

#include "xml/MarkupDocument.h"

namespace cfp::xml {

// Indexes the elements of text: everything before the first "<" is skipped, then the XML
// declaration, processing instructions, comments and a document type declaration before the
// root; the root element must be well-formed (names, quoted attributes, matching tags, closed
// comments, CDATA sections and processing instructions; text is not checked), and whatever
// follows it is ignored. Runs in time linear in the text and in constant stack depth. crowded
// receives the elements with at least kIndexedChildren children, ascending. On failure
// returns false with elements and crowded empty and a message naming the fault and its offset.
bool ParseElements(const std::string& text, std::vector<Element>& elements,
                   std::vector<uint32_t>& crowded, std::string& error);

}  // namespace cfp::xml

#endif
