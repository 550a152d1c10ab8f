// The shared part of a document: its text and the index of its elements, with the edits that
// splice the text and keep the index true.
#ifndef CONFIGFILEPLUGIN_XML_MARKUPDOCUMENT_H
#define CONFIGFILEPLUGIN_XML_MARKUPDOCUMENT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xml/NameIndex.h"
#include "xml/XmlName.h"

namespace cfp::xml {

// Index value that selects no element.
constexpr uint32_t kNoElement = 0xFFFFFFFFu;

// One element, by byte offsets into the document text. What it does not hold is found when
// asked for: where its content starts (the start tag's closing ">", found outside quoted
// attribute values), where it ends (the ">" after contentEnd), where its descendants end (the
// first later element that starts after contentEnd) and its parent (the nearest earlier
// element whose content holds its start).
struct Element {
  uint32_t start;       // the "<" of the start tag
  uint32_t contentEnd;  // the "<" of the end tag; start for an empty-element tag ("<a/>")
};

// One replacement of a range of the text, as kept to take it back: from is where the range
// began, inserted how many bytes went in there, replaced the bytes that were there before.
struct KeptSplice {
  uint32_t from;
  uint32_t inserted;
  std::string replaced;
};
// The replacements of a run of edits, in order.
using Journal = std::vector<KeptSplice>;

struct MarkupDocument {
  MarkupDocument() = default;
  // A copy to edit: it takes the text and the indexes, with room for the text to grow, and has
  // no other holder yet.
  MarkupDocument(const MarkupDocument& other);
  MarkupDocument& operator=(const MarkupDocument&) = delete;

  // Indexes text (see ParseElements); on failure false, with the indexes empty and error
  // telling why.
  bool Parse(std::string& error);

  std::string text;
  // Document order: an element comes before its children, and its descendants follow it
  // directly. The root, if any, is element 0.
  std::vector<Element> elements;
  // The first child of each name of the elements with many children.
  NameIndex names;

  // The first child of the element, or the root for kNoElement; kNoElement when there is none.
  uint32_t FirstChild(uint32_t parent) const;
  // The child of parent (kNoElement: the top, which holds the root alone) after its child
  // element; kNoElement when there is none.
  uint32_t NextSibling(uint32_t parent, uint32_t element) const {
    const uint32_t next = HasChildren(element) ? SubtreeEnd(element) : element + 1;
    return parent != kNoElement && next < elements.size() &&
                   elements[next].start < elements[parent].contentEnd
               ? next
               : kNoElement;
  }
  bool HasChildren(uint32_t element) const {
    return element + 1 < elements.size() &&
           elements[element + 1].start < elements[element].contentEnd;
  }
  // The element whose child element is; kNoElement for the root. It takes a search back
  // through the elements before it, its earlier siblings' descendants included.
  uint32_t Parent(uint32_t element) const;
  bool IsEmptyTag(uint32_t element) const {
    return elements[element].contentEnd == elements[element].start;
  }
  std::string_view NameView(uint32_t element) const;
  std::string Name(uint32_t element) const { return std::string(NameView(element)); }
  // True when the element's name is exactly the given name of nameSize (at least 1) bytes. The
  // byte after the name and the name's last byte go first: they tell most other names apart
  // without a comparison.
  bool NameIs(uint32_t element, const char* name, size_t nameSize) const {
    const size_t at = elements[element].start + 1;
    return text.size() - at > nameSize && EndsName(text[at + nameSize]) &&
           text[at + nameSize - 1] == name[nameSize - 1] &&
           std::memcmp(text.data() + at, name, nameSize) == 0;
  }
  // The element's content, from just after its start tag to contentEnd; none for an
  // empty-element tag.
  std::string_view Content(uint32_t element) const;

  // The edits. Each replaces one range of the text and appends what it replaced to journal,
  // unless that is null.
  //
  // Adds "<name>value</name>\r\n", or "<name/>\r\n" for an empty value, as the last child of
  // parent (see MarkupSTL.h for where the text goes) and returns the new element's index.
  // escapedValue must already be escaped.
  uint32_t AddChild(uint32_t parent, const std::string& name, const std::string& escapedValue,
                    Journal* journal);
  // Replaces the content of an element that has no children by escapedValue; an empty-element
  // tag is written out as start tag, value and end tag.
  void SetContent(uint32_t element, const std::string& escapedValue, Journal* journal);
  // Removes parent's child element with its descendants, and the white space after it when
  // that white space runs up to the next "<" or to the end of the text.
  void Remove(uint32_t parent, uint32_t element, Journal* journal);

  // How many document objects hold this one (see Share, Drop, IsShared).
  std::atomic<uint32_t> holders{1};

 private:
  // Just after the start tag's ">"; for an empty-element tag its end.
  uint32_t ContentStart(uint32_t element) const;
  // Just after the element's last ">".
  uint32_t End(uint32_t element) const;
  // The index just after the element's last descendant.
  uint32_t SubtreeEnd(uint32_t element) const;
  // Replaces the bytes [from, to) by replacement and moves the offsets at or after to, all of
  // which mark a "<". A text that outgrows its capacity moves to one with room for more edits.
  void Splice(uint32_t from, uint32_t to, const std::string& replacement, Journal* journal);
};

// Copies of a document hold one MarkupDocument until one of them edits. A holder that finds
// itself the only one may edit in place: the load that tells it is an acquire, and every other
// holder's drop a release, so all their reads happened before the edit.
inline MarkupDocument* Share(MarkupDocument* doc) {
  if (doc != nullptr) doc->holders.fetch_add(1, std::memory_order_relaxed);
  return doc;
}
inline void Drop(MarkupDocument* doc) {
  if (doc != nullptr && doc->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete doc;
}
inline bool IsShared(const MarkupDocument* doc) {
  return doc->holders.load(std::memory_order_acquire) != 1;
}

}  // namespace cfp::xml

#endif
