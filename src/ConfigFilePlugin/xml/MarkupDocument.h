// The shared part of a document: its text and the index of its elements, with the edits that
// splice the text and keep the index true.
#ifndef CONFIGFILEPLUGIN_XML_MARKUPDOCUMENT_H
#define CONFIGFILEPLUGIN_XML_MARKUPDOCUMENT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xml {

// Index value that selects no element.
constexpr uint32_t kNoElement = 0xFFFFFFFFu;

// One element, by byte offsets into the document text and by index into the element table.
struct Element {
  uint32_t start;         // the "<" of the start tag
  uint32_t contentStart;  // just after the start tag's ">"
  uint32_t contentEnd;    // the "<" of the end tag
  uint32_t end;           // just after the element's last ">"
  uint32_t parent;        // kNoElement for the root
  uint32_t subtreeEnd;    // the index just after the element's last descendant
};
// An empty-element tag ("<a/>") has no content: its contentEnd is its start and its
// contentStart its end, so that each offset still marks a "<" or the byte after a ">". An
// element with an end tag has contentStart <= contentEnd.

struct MarkupDocument {
  MarkupDocument() = default;
  // A copy takes the text and the index; it has no other holder yet.
  MarkupDocument(const MarkupDocument& other) : text(other.text), elements(other.elements) {}
  MarkupDocument& operator=(const MarkupDocument&) = delete;

  std::string text;
  // Document order: an element comes before its children, and its descendants are the
  // elements from its own index up to its subtreeEnd. The root, if any, is element 0.
  std::vector<Element> elements;

  // The first child of the element, or the root for kNoElement; kNoElement when there is none.
  uint32_t FirstChild(uint32_t parent) const;
  uint32_t NextSibling(uint32_t element) const;
  bool HasChildren(uint32_t element) const;
  bool IsEmptyTag(uint32_t element) const;
  std::string Name(uint32_t element) const;
  // True when the element's name is exactly the given name of nameSize bytes.
  bool NameIs(uint32_t element, const char* name, size_t nameSize) const;
  // The element's content, from contentStart to contentEnd; none for an empty-element tag.
  const char* Content(uint32_t element) const {
    return text.data() + elements[element].contentStart;
  }
  size_t ContentSize(uint32_t element) const;

  // Adds "<name>value</name>\r\n", or "<name/>\r\n" for an empty value, as the last child of
  // parent (see MarkupSTL.h for where the text goes) and returns the new element's index.
  // escapedValue must already be escaped.
  uint32_t AddChild(uint32_t parent, const std::string& name, const std::string& escapedValue);
  // Replaces the content of an element that has no children by escapedValue; an empty-element
  // tag is written out as start tag, value and end tag.
  void SetContent(uint32_t element, const std::string& escapedValue);
  // Removes the element with its descendants, and the white space after it when that white
  // space runs up to the next "<" or to the end of the text.
  void Remove(uint32_t element);

  // How many document objects hold this one (see Share, Drop, IsShared).
  std::atomic<uint32_t> holders{1};

 private:
  // Replaces the bytes [from, to) by replacement and moves the offsets behind them. Offsets of
  // a "<" (start, contentEnd) move when they are at or after to; offsets just after a ">"
  // (contentStart, end) move when they are after from, so that text inserted at an element's
  // contentStart lands inside it and text inserted at its end lands outside it.
  void Splice(uint32_t from, uint32_t to, const std::string& replacement);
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

}  // namespace xml

#endif
