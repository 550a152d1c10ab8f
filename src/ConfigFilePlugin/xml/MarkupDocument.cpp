// Reading the element index, and the edits that splice the text and keep the index true.
#include "xml/MarkupDocument.h"

#include <cstring>
#include <stdexcept>

#include "xml/XmlName.h"

namespace xml {
namespace {

uint32_t Moved(uint32_t offset, size_t removed, size_t added) {
  return static_cast<uint32_t>(offset - removed + added);
}

}  // namespace

uint32_t MarkupDocument::FirstChild(uint32_t parent) const {
  if (parent == kNoElement) return elements.empty() ? kNoElement : 0;
  return HasChildren(parent) ? parent + 1 : kNoElement;
}

uint32_t MarkupDocument::NextSibling(uint32_t element) const {
  const uint32_t parent = elements[element].parent;
  if (parent == kNoElement) return kNoElement;
  const uint32_t next = elements[element].subtreeEnd;
  return next < elements[parent].subtreeEnd ? next : kNoElement;
}

bool MarkupDocument::HasChildren(uint32_t element) const {
  return elements[element].subtreeEnd > element + 1;
}

bool MarkupDocument::IsEmptyTag(uint32_t element) const {
  return elements[element].contentEnd < elements[element].contentStart;
}

std::string MarkupDocument::Name(uint32_t element) const {
  const char* const name = text.data() + elements[element].start + 1;
  return std::string(name, ScanName(name, text.data() + text.size()));
}

bool MarkupDocument::NameIs(uint32_t element, const char* name, size_t nameSize) const {
  const size_t at = elements[element].start + 1;
  return text.size() - at > nameSize && std::memcmp(text.data() + at, name, nameSize) == 0 &&
         EndsName(text[at + nameSize]);
}

size_t MarkupDocument::ContentSize(uint32_t element) const {
  return IsEmptyTag(element) ? 0 : elements[element].contentEnd - elements[element].contentStart;
}

void MarkupDocument::Splice(uint32_t from, uint32_t to, const std::string& replacement) {
  const size_t removed = to - from;
  const size_t added = replacement.size();
  if (text.size() - removed + added >= kNoElement) {
    throw std::length_error("document text too long");
  }
  text.replace(from, removed, replacement);
  if (removed == added) return;
  for (Element& e : elements) {
    if (e.start >= to) e.start = Moved(e.start, removed, added);
    if (e.contentEnd >= to) e.contentEnd = Moved(e.contentEnd, removed, added);
    if (e.contentStart > from) e.contentStart = Moved(e.contentStart, removed, added);
    if (e.end > from) e.end = Moved(e.end, removed, added);
  }
}

uint32_t MarkupDocument::AddChild(uint32_t parent, const std::string& name,
                                  const std::string& escapedValue) {
  std::string markup = "<" + name;
  markup += escapedValue.empty() ? "/>" : ">" + escapedValue + "</" + name + ">";
  const uint32_t markupSize = static_cast<uint32_t>(markup.size());
  markup += "\r\n";

  // Room for the new entry first, so that nothing can fail once the text has changed.
  elements.reserve(elements.size() + 1);

  // Where the new element's text goes, and what surrounds it.
  const Element old = elements[parent];
  uint32_t at;
  uint32_t childStart;
  if (IsEmptyTag(parent)) {
    // "<a/>" opens to "<a>\r\n" + child + "</a>": the "/" is replaced, the ">" closes the end
    // tag.
    at = old.end - 2;
    childStart = at + 3;
    Splice(at, at + 1, ">\r\n" + markup + "</" + Name(parent));
    elements[parent].contentStart = at + 1;
    elements[parent].contentEnd = childStart + markupSize + 2;
  } else if (old.contentStart == old.contentEnd) {
    at = old.contentStart;
    childStart = at + 2;
    Splice(at, at, "\r\n" + markup);
  } else {
    at = old.contentEnd;
    childStart = at;
    Splice(at, at, markup);
  }

  // The new element is the last in the parent's subtree.
  const uint32_t index = old.subtreeEnd;
  for (Element& e : elements) {
    if (e.parent != kNoElement && e.parent >= index) ++e.parent;
    if (e.subtreeEnd > index) ++e.subtreeEnd;
  }
  for (uint32_t a = parent; a != kNoElement && elements[a].subtreeEnd == index;
       a = elements[a].parent) {
    ++elements[a].subtreeEnd;
  }
  const uint32_t childEnd = childStart + markupSize;
  Element child;
  child.start = childStart;
  child.end = childEnd;
  if (escapedValue.empty()) {
    child.contentStart = childEnd;
    child.contentEnd = childStart;
  } else {
    child.contentStart = childStart + static_cast<uint32_t>(name.size()) + 2;
    child.contentEnd = child.contentStart + static_cast<uint32_t>(escapedValue.size());
  }
  child.parent = parent;
  child.subtreeEnd = index + 1;
  elements.insert(elements.begin() + index, child);
  return index;
}

void MarkupDocument::SetContent(uint32_t element, const std::string& escapedValue) {
  const Element old = elements[element];
  if (IsEmptyTag(element)) {
    // "<a/>" becomes "<a>" + value + "</a>".
    const uint32_t at = old.end - 2;
    Splice(at, old.end, ">" + escapedValue + "</" + Name(element) + ">");
    elements[element].contentStart = at + 1;
    elements[element].contentEnd = at + 1 + static_cast<uint32_t>(escapedValue.size());
  } else {
    Splice(old.contentStart, old.contentEnd, escapedValue);
  }
}

void MarkupDocument::Remove(uint32_t element) {
  const Element old = elements[element];
  uint32_t cutEnd = old.end;
  size_t after = old.end;
  while (after < text.size() && IsSpace(text[after])) ++after;
  if (after == text.size() || text[after] == '<') cutEnd = static_cast<uint32_t>(after);

  const uint32_t first = element;
  const uint32_t last = old.subtreeEnd;
  const uint32_t count = last - first;
  elements.erase(elements.begin() + first, elements.begin() + last);
  for (Element& e : elements) {
    if (e.parent != kNoElement && e.parent >= last) e.parent -= count;
    if (e.subtreeEnd >= last) e.subtreeEnd -= count;
  }
  Splice(old.start, cutEnd, std::string());
}

}  // namespace xml
