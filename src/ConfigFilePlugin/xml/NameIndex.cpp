// Linear probing over a table kept at most three quarters full. A slot holds an element index,
// its name's hash and its parent's index, and the name itself is read from the document text,
// so the table holds no offset that edits of the text would have to move.
#include "xml/NameIndex.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "xml/MarkupDocument.h"

namespace cfp::xml {
namespace {

// FNV-1a over the parent's name, a "<" (which no name holds) and the child's name, with a final
// mix, so that the high bits, which pick the slot, depend on every byte. The parent's name
// keeps the children of one name under many parents (an item in every module) apart; it is
// text, so the hash stays true when edits move the element indices.
uint32_t Fnv(uint32_t h, std::string_view bytes) {
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

uint32_t ParentSeed(const MarkupDocument& doc, uint32_t parent) {
  return Fnv(Fnv(2166136261u, doc.NameView(parent)), "<");
}

uint32_t Hash(uint32_t seed, std::string_view name) {
  uint32_t h = Fnv(seed, name);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  return h;
}

// Marks the entry of a removed element until it is erased; no element has this index.
constexpr uint32_t kRemovedElement = kNoElement - 1;

}  // namespace

size_t NameIndex::Next(size_t slot) const { return slot + 1 == m_slots.size() ? 0 : slot + 1; }

size_t NameIndex::Slot(uint32_t hash) const {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * m_slots.size()) >> 32);
}

NameIndex::NameIndex(const NameIndex& other) : m_parents(other.m_parents) {
  // A table that another thread is making is not looked at; the copy makes its own.
  if (!other.IsMade()) return;
  m_slots = other.m_slots;
  m_count = other.m_count;
  m_made.store(true, std::memory_order_relaxed);
}

void NameIndex::Build(std::vector<uint32_t> parents) {
  m_parents = std::move(parents);
  std::vector<Entry>().swap(m_slots);
  m_count = 0;
  m_made.store(false, std::memory_order_relaxed);
}

bool NameIndex::Ready(const MarkupDocument& doc) const {
  if (IsMade()) return true;
  const std::lock_guard<std::mutex> guard(m_making);
  if (m_made.load(std::memory_order_relaxed)) return true;
  try {
    const_cast<NameIndex*>(this)->Refill(doc);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_made.store(true, std::memory_order_release);
  return true;
}

void NameIndex::Refill(const MarkupDocument& doc) {
  // Each child with its parent's seed first, then with its hash.
  std::vector<Entry> children;
  for (uint32_t parent : m_parents) {
    const uint32_t seed = ParentSeed(doc, parent);
    for (uint32_t c = doc.FirstChild(parent); c != kNoElement; c = doc.NextSibling(parent, c)) {
      children.push_back(Entry{c, seed, parent});
    }
  }
  // The names lie far apart in a large text, and so do their slots in a large table: asking
  // for the ones a few children ahead lets their reads overlap.
  const size_t kAhead = 8;
  for (size_t k = 0; k < children.size(); ++k) {
    if (k + kAhead < children.size()) {
      __builtin_prefetch(doc.text.data() + doc.elements[children[k + kAhead].element].start);
    }
    const std::string_view name = doc.NameView(children[k].element);
    children[k].hash = Hash(children[k].hash, name);
  }
  m_slots.assign(m_parents.empty() ? 0 : children.size() + children.size() / 2 + 1,
                 Entry{kNoElement, 0, kNoElement});
  m_count = 0;
  for (size_t k = 0; k < children.size(); ++k) {
    if (k + kAhead < children.size()) __builtin_prefetch(&m_slots[Slot(children[k + kAhead].hash)]);
    Insert(doc, children[k]);
  }
}

bool NameIndex::Covers(uint32_t parent) const {
  return std::binary_search(m_parents.begin(), m_parents.end(), parent);
}

size_t NameIndex::Probe(const MarkupDocument& doc, uint32_t hash, uint32_t parent,
                        std::string_view name) const {
  for (size_t i = Slot(hash);; i = Next(i)) {
    const Entry entry = m_slots[i];
    if (entry.element == kNoElement || (entry.hash == hash && entry.parent == parent &&
                                        doc.NameIs(entry.element, name.data(), name.size()))) {
      return i;
    }
  }
}

uint32_t NameIndex::Find(const MarkupDocument& doc, uint32_t parent, const char* name,
                         size_t nameSize) const {
  const std::string_view wanted(name, nameSize);
  return m_slots[Probe(doc, Hash(ParentSeed(doc, parent), wanted), parent, wanted)].element;
}

void NameIndex::Insert(const MarkupDocument& doc, Entry child) {
  Entry& slot = m_slots[Probe(doc, child.hash, child.parent, doc.NameView(child.element))];
  if (slot.element != kNoElement) return;
  slot = child;
  ++m_count;
}

void NameIndex::Added(const MarkupDocument& doc, uint32_t parent, uint32_t child) {
  try {
    TakeIn(doc, parent, child);
  } catch (const std::bad_alloc&) {
    Forget();
  }
}

void NameIndex::TakeIn(const MarkupDocument& doc, uint32_t parent, uint32_t child) {
  for (Entry& entry : m_slots) {
    if (entry.element == kNoElement) continue;
    if (entry.element >= child) ++entry.element;
    if (entry.parent >= child) ++entry.parent;
  }
  for (uint32_t& p : m_parents) {
    if (p >= child) ++p;
  }
  if (Covers(parent)) {
    if (!IsMade()) return;
    if ((m_count + 1) * 4 > m_slots.size() * 3) {
      Refill(doc);
    } else {
      const std::string_view name = doc.NameView(child);
      Insert(doc, Entry{child, Hash(ParentSeed(doc, parent), name), parent});
    }
    return;
  }
  uint32_t children = 0;
  for (uint32_t c = doc.FirstChild(parent); c != kNoElement && children < kIndexedChildren;
       c = doc.NextSibling(parent, c)) {
    ++children;
  }
  if (children < kIndexedChildren) return;
  m_parents.insert(std::upper_bound(m_parents.begin(), m_parents.end(), parent), parent);
  if (IsMade()) Refill(doc);
}

void NameIndex::Removed(const MarkupDocument& doc, uint32_t first, uint32_t last, uint32_t parent,
                        std::string_view name) {
  if (m_parents.empty()) return;
  const uint32_t count = last - first;
  size_t kept = 0;
  for (uint32_t p : m_parents) {
    if (p < first) m_parents[kept++] = p;
    if (p >= last) m_parents[kept++] = p - count;
  }
  m_parents.resize(kept);
  if (!IsMade()) return;
  // The entries of the removed elements are marked and then erased; the others move down.
  bool bLostFirst = false;
  uint32_t lostHash = 0;
  for (Entry& entry : m_slots) {
    if (entry.element == kNoElement) continue;
    if (entry.element >= last) {
      entry.element -= count;
      if (entry.parent >= last) entry.parent -= count;
    } else if (entry.element >= first) {
      if (entry.element == first) {
        bLostFirst = true;
        lostHash = entry.hash;
      }
      entry.element = kRemovedElement;
    }
  }
  for (size_t i = 0; i < m_slots.size();) {
    if (m_slots[i].element == kRemovedElement) {
      EraseAt(i);  // may move another marked entry here
    } else {
      ++i;
    }
  }
  if (!bLostFirst) return;
  // The removed child was the first of its name: the next one of that name, which followed
  // it, is the first now.
  uint32_t c =
      first < doc.elements.size() && doc.elements[first].start < doc.elements[parent].contentEnd
          ? first
          : kNoElement;
  for (; c != kNoElement; c = doc.NextSibling(parent, c)) {
    if (doc.NameIs(c, name.data(), name.size())) {
      Insert(doc, Entry{c, lostHash, parent});
      return;
    }
  }
}

void NameIndex::EraseAt(size_t slot) {
  size_t hole = slot;
  for (size_t j = Next(hole); m_slots[j].element != kNoElement; j = Next(j)) {
    // The entry at j stays when its home slot lies cyclically after the hole, up to j.
    const size_t home = Slot(m_slots[j].hash);
    const bool stays = hole <= j ? hole < home && home <= j : hole < home || home <= j;
    if (stays) continue;
    m_slots[hole] = m_slots[j];
    hole = j;
  }
  m_slots[hole] = Entry{kNoElement, 0, kNoElement};
  --m_count;
}

void NameIndex::Forget() {
  std::vector<uint32_t>().swap(m_parents);
  std::vector<Entry>().swap(m_slots);
  m_count = 0;
  m_made.store(false, std::memory_order_relaxed);
}

size_t NameIndex::CapacityBytes() const {
  return m_parents.capacity() * sizeof(uint32_t) + m_slots.capacity() * sizeof(Entry);
}

}  // namespace cfp::xml
