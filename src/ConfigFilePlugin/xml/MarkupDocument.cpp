// Reading the element index, and the edits that splice the text and keep the index true.
#include "xml/MarkupDocument.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "xml/MarkupParser.h"
#include "xml/XmlName.h"

namespace cfp::xml {
namespace {

// The elements of a subtree that SubtreeEnd steps through before it searches.
constexpr size_t kSteppedSubtree = 64;

uint32_t Moved(uint32_t offset, size_t removed, size_t added) {
  return static_cast<uint32_t>(offset - removed + added);
}

// The capacity that a text or index of size takes when it has to grow: an eighth more, so
// that a run of edits reallocates a logarithmic number of times.
size_t WithRoom(size_t size) { return size + size / 8 + 64; }

std::string CopyWithRoom(const std::string& text) {
  std::string copy;
  copy.reserve(WithRoom(text.size()));
  copy = text;
  return copy;
}

}  // namespace

MarkupDocument::MarkupDocument(const MarkupDocument& other)
    : text(CopyWithRoom(other.text)), elements(other.elements), names(other.names) {}

bool MarkupDocument::Parse(std::string& error) {
  std::vector<uint32_t> crowded;
  if (!ParseElements(text, elements, crowded, error)) return false;
  names.Build(std::move(crowded));
  return true;
}

uint32_t MarkupDocument::FirstChild(uint32_t parent) const {
  if (parent == kNoElement) return elements.empty() ? kNoElement : 0;
  return HasChildren(parent) ? parent + 1 : kNoElement;
}

uint32_t MarkupDocument::Parent(uint32_t element) const {
  // Every earlier element starts before this one; of those, its ancestors alone end after its
  // start, and the nearest of them is its parent.
  const uint32_t start = elements[element].start;
  for (uint32_t before = element; before-- > 0;) {
    if (elements[before].contentEnd > start) return before;
  }
  return kNoElement;
}

uint32_t MarkupDocument::SubtreeEnd(uint32_t element) const {
  if (!HasChildren(element)) return element + 1;
  // The descendants start before contentEnd, every later element after it. A small subtree,
  // such as a module of a few dozen items, is stepped through in order, which is quicker than
  // searching it; beyond that, doubling steps find a later element, then halving ones the
  // first, in time logarithmic in the subtree.
  const uint32_t contentEnd = elements[element].contentEnd;
  const size_t stepped = std::min<size_t>(elements.size(), element + kSteppedSubtree);
  // Starts grow with the index, so the descendants come first: four at a time while the
  // fourth is one, then one by one.
  size_t next = element + 2;
  while (next + 3 < stepped && elements[next + 3].start < contentEnd) next += 4;
  for (; next < stepped; ++next) {
    if (elements[next].start >= contentEnd) return static_cast<uint32_t>(next);
  }
  size_t inside = stepped - 1;
  size_t step = 1;
  size_t outside = inside + step;
  while (outside < elements.size() && elements[outside].start < contentEnd) {
    inside = outside;
    step *= 2;
    outside = inside + step;
  }
  if (outside > elements.size()) outside = elements.size();
  while (outside - inside > 1) {
    const size_t middle = inside + (outside - inside) / 2;
    (elements[middle].start < contentEnd ? inside : outside) = middle;
  }
  return static_cast<uint32_t>(outside);
}

std::string_view MarkupDocument::NameView(uint32_t element) const {
  const char* const name = text.data() + elements[element].start + 1;
  return std::string_view(name, ScanName(name, text.data() + text.size()));
}

uint32_t MarkupDocument::ContentStart(uint32_t element) const {
  // The tag parsed, so it closes; names hold no quote or ">", and a ">" inside a quoted
  // attribute value closes nothing.
  const char* const end = text.data() + text.size();
  const char* p = text.data() + elements[element].start + 1;
  for (;;) {
    const char c = *p++;
    if (c == '>') return static_cast<uint32_t>(p - text.data());
    if (c == '"' || c == '\'') {
      p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) + 1;
    }
  }
}

uint32_t MarkupDocument::End(uint32_t element) const {
  if (IsEmptyTag(element)) return ContentStart(element);
  const size_t from = elements[element].contentEnd;
  const void* const close = std::memchr(text.data() + from, '>', text.size() - from);
  return static_cast<uint32_t>(static_cast<const char*>(close) + 1 - text.data());
}

std::string_view MarkupDocument::Content(uint32_t element) const {
  if (IsEmptyTag(element)) return std::string_view();
  const uint32_t start = ContentStart(element);
  return std::string_view(text.data() + start, elements[element].contentEnd - start);
}

void MarkupDocument::Splice(uint32_t from, uint32_t to, const std::string& replacement,
                            Journal* journal) {
  const size_t removed = to - from;
  const size_t added = replacement.size();
  const size_t size = text.size() - removed + added;
  if (size >= kNoElement) throw std::length_error("document text too long");
  // Whatever can fail comes before the text changes.
  const bool grows = size > text.capacity();
  std::string grown;
  if (grows) {
    grown.reserve(WithRoom(size));
    grown.append(text, 0, from).append(replacement).append(text, to, std::string::npos);
  }
  if (journal != nullptr) {
    journal->push_back(KeptSplice{from, static_cast<uint32_t>(added), text.substr(from, removed)});
  }
  if (grows) {
    text.swap(grown);
  } else {
    text.replace(from, removed, replacement);
  }
  if (removed == added) return;
  for (Element& e : elements) {
    if (e.start >= to) e.start = Moved(e.start, removed, added);
    if (e.contentEnd >= to) e.contentEnd = Moved(e.contentEnd, removed, added);
  }
}

uint32_t MarkupDocument::AddChild(uint32_t parent, const std::string& name,
                                  const std::string& escapedValue, Journal* journal) {
  std::string markup = "<" + name;
  markup += escapedValue.empty() ? "/>" : ">" + escapedValue + "</" + name + ">";
  const uint32_t markupSize = static_cast<uint32_t>(markup.size());
  markup += "\r\n";

  // Room for the new entry first, so that nothing can fail once the text has changed.
  if (elements.size() == elements.capacity()) elements.reserve(WithRoom(elements.size()));

  // The new element is the last in the parent's subtree; where its text goes, and what
  // surrounds it.
  const uint32_t index = SubtreeEnd(parent);
  const uint32_t contentStart = ContentStart(parent);
  uint32_t childStart;
  if (IsEmptyTag(parent)) {
    // "<a/>" opens to "<a>\r\n" + child + "</a>": the "/" is replaced, the ">" closes the end
    // tag.
    const uint32_t at = contentStart - 2;
    childStart = at + 3;
    Splice(at, at + 1, ">\r\n" + markup + "</" + Name(parent), journal);
    elements[parent].contentEnd = childStart + markupSize + 2;
  } else if (contentStart == elements[parent].contentEnd) {
    childStart = contentStart + 2;
    Splice(contentStart, contentStart, "\r\n" + markup, journal);
  } else {
    childStart = elements[parent].contentEnd;
    Splice(childStart, childStart, markup, journal);
  }

  Element child;
  child.start = childStart;
  child.contentEnd =
      escapedValue.empty()
          ? childStart
          : childStart + static_cast<uint32_t>(name.size() + 2 + escapedValue.size());
  elements.insert(elements.begin() + index, child);
  names.Added(*this, parent, index);
  return index;
}

void MarkupDocument::SetContent(uint32_t element, const std::string& escapedValue,
                                Journal* journal) {
  const uint32_t contentStart = ContentStart(element);
  if (IsEmptyTag(element)) {
    // "<a/>" becomes "<a>" + value + "</a>".
    const uint32_t at = contentStart - 2;
    Splice(at, contentStart, ">" + escapedValue + "</" + Name(element) + ">", journal);
    elements[element].contentEnd = at + 1 + static_cast<uint32_t>(escapedValue.size());
  } else {
    Splice(contentStart, elements[element].contentEnd, escapedValue, journal);
  }
}

void MarkupDocument::Remove(uint32_t parent, uint32_t element, Journal* journal) {
  const uint32_t start = elements[element].start;
  uint32_t cutEnd = End(element);
  size_t after = cutEnd;
  while (after < text.size() && IsSpace(text[after])) ++after;
  if (after == text.size() || text[after] == '<') cutEnd = static_cast<uint32_t>(after);

  const uint32_t first = element;
  const uint32_t last = SubtreeEnd(element);
  // The name index may need the removed child's name to find the next one of that name.
  const std::string name = names.Covers(parent) ? Name(element) : std::string();
  elements.erase(elements.begin() + first, elements.begin() + last);
  Splice(start, cutEnd, std::string(), journal);
  names.Removed(*this, first, last, parent, name);
}

}  // namespace cfp::xml
