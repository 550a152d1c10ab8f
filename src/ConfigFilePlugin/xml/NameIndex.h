// The first child of each name among the children of parents that have many: an open-addressing
// hash table of element indices keyed by the children's name bytes, so that looking a child up
// by name costs about the same among 100,000 siblings as among ten.
#ifndef CONFIGFILEPLUGIN_XML_NAMEINDEX_H
#define CONFIGFILEPLUGIN_XML_NAMEINDEX_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace cfp::xml {

struct MarkupDocument;

// Parents with at least this many children are indexed; smaller ones are searched in order.
constexpr uint32_t kIndexedChildren = 32;

// The table is made by the first lookup that needs it, not by the load: a document that is only
// loaded, or read among small parents, never holds it. Lookups on one document from several
// threads at once make it once, under a mutex; a document with a made table is read without one.
class NameIndex {
 public:
  NameIndex() = default;
  // The parents, and the table when it is made already.
  NameIndex(const NameIndex& other);
  NameIndex& operator=(const NameIndex&) = delete;

  // Indexes the children of the given parents (ascending element indices) of doc; the table
  // follows with the first lookup.
  void Build(std::vector<uint32_t> parents);

  // True when the children of parent are indexed.
  bool Covers(uint32_t parent) const;
  // Makes the table when it is not made yet; false when memory for it ran out, and searches
  // then go in order.
  bool Ready(const MarkupDocument& doc) const;
  // The first child of parent, in document order, named exactly name (nameSize bytes);
  // kNoElement when there is none. Only for a parent that Covers, once Ready.
  uint32_t Find(const MarkupDocument& doc, uint32_t parent, const char* name,
                size_t nameSize) const;

  // After doc inserted child as the last child of parent, at element index child: moves the
  // indices at or after it and takes the child in; a parent that now has enough children is
  // indexed. Out of memory, the index forgets everything, and searches go in order.
  void Added(const MarkupDocument& doc, uint32_t parent, uint32_t child);
  // After doc dropped the elements [first, last), the first of them a child of parent named
  // name: forgets them and moves the indices after them; when that child was the first of its
  // name, the next child of that name takes its place. Allocates nothing.
  void Removed(const MarkupDocument& doc, uint32_t first, uint32_t last, uint32_t parent,
               std::string_view name);

  // The bytes the table and the parent list hold.
  size_t CapacityBytes() const;

 private:
  void TakeIn(const MarkupDocument& doc, uint32_t parent, uint32_t child);
  // Indexes nothing, holding no memory.
  void Forget();
  // An indexed child, the hash of its name, which spares reading the text of the children
  // whose names only share a slot, and its parent, which tells it from a child of the same
  // name under a parent of the same name.
  struct Entry {
    uint32_t element;  // kNoElement where the slot is empty
    uint32_t hash;
    uint32_t parent;
  };

  // The slot of the entry of parent's child named name, whose hash is hash, or else the empty
  // slot where its probe ends.
  size_t Probe(const MarkupDocument& doc, uint32_t hash, uint32_t parent,
               std::string_view name) const;
  // Takes child in unless its parent has an earlier child of its name.
  void Insert(const MarkupDocument& doc, Entry child);
  // Empties a slot and moves up the entries after it that belong before it, so that every
  // probe still ends at an empty slot.
  void EraseAt(size_t slot);
  // Takes in every child of every parent, into a table with half again as many slots.
  void Refill(const MarkupDocument& doc);
  bool IsMade() const { return m_made.load(std::memory_order_acquire); }
  size_t Slot(uint32_t hash) const;
  size_t Next(size_t slot) const;

  std::vector<uint32_t> m_parents;  // ascending
  // Made once by Ready, which may run in a lookup on a shared document; edits change them only
  // on a document of one holder.
  mutable std::vector<Entry> m_slots;
  mutable size_t m_count = 0;  // the slots in use
  mutable std::atomic<bool> m_made{false};
  mutable std::mutex m_making;
};

}  // namespace cfp::xml

#endif
