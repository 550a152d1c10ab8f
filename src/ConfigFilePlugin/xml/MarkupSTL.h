// CMarkupSTL: an XML document held as its text, byte for byte, with an index of its elements
// and a current position for finding, reading and editing elements.
//
// Model
// - The text is the single source of truth: it is kept exactly as loaded or set (byte order
//   mark, declaration, line ends, entity forms, quoting) and is what Save writes and GetDoc
//   returns. The index holds, for every element, the byte offsets of its start tag, content
//   and end, and its place in the tree. The first element of the text is the root; it is the
//   only top-level element, and text after its end is kept but not indexed.
// - The position is three elements, each of which may be none:
//     parent position  the element whose children FindElem searches (none: the top level,
//                      that is the root);
//     main position    the element found by FindElem; read by GetTagName and GetData, and the
//                      parent of the elements that FindChildElem, AddChildElem, SetChildData
//                      and RemoveChildElem work on;
//     child position   a child of the main position, found by FindChildElem or added by
//                      AddChildElem; read by GetChildTagName and GetChildData.
//   After Load, SetDoc and ResetPos all three are none: the top of the document.
// - Every edit replaces one range of the text and keeps every other byte. Offsets after the
//   range move by the change in length; offsets before it stay:
//     insert   AddChildElem inserts the new element's text into the main position element;
//     replace  SetChildData replaces the child position element's content;
//     remove   RemoveChildElem cuts the child position element (and white space after it) and
//              drops it and its descendants from the index.
//
// Copies share the text and the index until one of them edits (copy on write, with a
// thread-safe count whose uniqueness test orders the edit after every other copy's reads); a
// change to one never shows in another, and the position travels with the copy. One object
// must not be used from two threads at once, except by ReadPath on an object that no thread
// changes meanwhile; different objects, copies of each other included, may be.
//
// Names given to FindElem, FindChildElem and AddChildElem are UTF-8 and compared byte for
// byte, case-sensitive. Text is returned as the bytes of the document, decoded as told at
// GetData. Nothing throws except std::bad_alloc (and std::length_error for a text that would
// reach 4 GiB).
#ifndef CONFIGFILEPLUGIN_XML_MARKUPSTL_H
#define CONFIGFILEPLUGIN_XML_MARKUPSTL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "WideChar.h"

namespace cfp::xml {
struct MarkupDocument;
struct UndoLog;

// The ancestors of a main position's parent, from the root down, for OutOfElem: the element
// index holds no parent links. The first kKept of them are held; a deeper one is searched for
// in the index when OutOfElem reaches it.
struct AncestorPath {
  static constexpr uint32_t kKept = 8;
  uint32_t depth = 0;  // how many there are
  uint32_t kept[kKept] = {};
};
}  // namespace cfp::xml

class CMarkupSTL {
 public:
  // An empty document: no text, no element, position at the top.
  CMarkupSTL();
  // Copies the text, the index and the position, not the error text.
  CMarkupSTL(const CMarkupSTL& other);
  // Replaces this document's text, index and position by other's; keeps this object's error
  // text.
  CMarkupSTL& operator=(const CMarkupSTL& other);
  ~CMarkupSTL();

  // Reads the whole file, without translating any byte, and parses it. The path is in the
  // system's multibyte code page, or UTF-16. False when the file cannot be read, is empty or
  // does not parse (see SetDoc); the document is then empty.
  bool Load(const char* szPath);
  bool Load(const WideChar* szPath);
  // Writes the whole text to the file, byte for byte, through a temporary file that replaces
  // it where it can, so that a failure leaves the old file whole; under the lock that the
  // configuration file service takes on its settings files, so that it never meets one of
  // its saves. False when the path cannot be converted or the file cannot be written, for
  // instance when it is read-only, its folder missing or the lock held elsewhere too long.
  bool Save(const char* szPath) const;
  bool Save(const WideChar* szPath) const;

  // Takes a copy of the zero-terminated text (null: empty) and parses it. Everything before
  // the first "<" is kept but skipped, and so are the XML declaration, processing
  // instructions, comments and a document type declaration before the root. The root must be
  // well-formed XML: names are XML Names, attribute values are quoted and hold no "<", tags
  // match and nest, comments, CDATA sections and processing instructions are closed; text is
  // taken as it is. False when there is no root or it is malformed: the document is then
  // empty and GetError tells why.
  bool SetDoc(const char* szDoc);
  // The same with the text given whole, zero bytes included, and taken over without a copy.
  bool SetDoc(std::string&& strDoc);
  // The whole text; valid until this object changes.
  const std::string& GetDoc() const;
  // True when the document has a root element.
  bool IsWellFormed() const;
  // The reason the last Load or SetDoc of this object failed; empty after a success.
  const std::string& GetError() const;

  // Searches the children of the parent position (the root at the top), after the main
  // position, or from the first when there is none. On a match makes it the main position,
  // clears the child position and returns true; otherwise changes nothing. A null or empty
  // name matches any element; a name that is no XML Name matches none.
  bool FindElem(const char* szName = nullptr);
  // Searches the children of the main position, after the child position or from the first.
  // On a match makes it the child position and returns true; otherwise changes nothing. False
  // when there is no main position. Names match as for FindElem.
  bool FindChildElem(const char* szName = nullptr);
  // Main position becomes parent position, child position becomes main position (possibly
  // none), child position none. False, with nothing changed, when there is no main position.
  bool IntoElem();
  // Main position becomes child position, parent position becomes main position, and the
  // parent's parent the parent position. False, with nothing changed, at the top level. From
  // a parent position more than eight levels below the root, the parent's parent is found by a
  // search back through the elements before it.
  bool OutOfElem();
  // Clears all three positions: the top of the document.
  void ResetPos();

  // The tag name of the main or child position element; empty when there is none.
  std::string GetTagName() const;
  std::string GetChildTagName() const;
  // The text of the main or child position element, in UTF-8. Empty when there is none, when
  // it has child elements or is an empty-element tag. When its content, after leading spaces,
  // tabs, CRs and LFs, begins with a CDATA section that closes inside it: that section's
  // content, unchanged. Otherwise the whole content, white space, comments and processing
  // instructions included, with "&lt;", "&gt;", "&amp;", "&apos;", "&quot;" and decimal and
  // hexadecimal character references decoded; a reference to no allowed character (0, a
  // surrogate, above U+10FFFF) and an "&" that starts no reference stay as written.
  std::string GetData() const;
  std::string GetChildData() const;

  // Reading without moving the position, so that several threads may read one object at once
  // while no thread changes it: finds the first name as FindElem would from the position, each
  // further name as the first element of that name among the children of the element found
  // before, and returns how many of the names it found. When it found all count of them, the
  // last one's text as GetData gives it has length bytes, of which buffer receives the first
  // min(length, size), with no terminator. Allocates nothing. Each name must be an XML name
  // (xml::IsName) or empty, for any element: the caller checked it, as one that reads often
  // keeps its names.
  size_t ReadPath(const std::string_view* names, size_t count, char* buffer, size_t size,
                  size_t& length) const;

  // Adds an element as the last child of the main position and makes it the child position.
  // Its text is "<name>value</name>\r\n" with "<", "&" and ">" of the value escaped, or
  // "<name/>\r\n" for a null or empty value. It goes directly before the parent's end tag;
  // "\r\n" comes first when the parent is "<p></p>"; an empty-element parent "<p/>" is opened
  // to "<p>\r\n" + text + "</p>". False, with nothing changed, when there is no main position
  // or the name is no XML Name.
  bool AddChildElem(const char* szName, const char* szValue = nullptr);
  // Replaces everything between the child position element's tags by the escaped value (null:
  // empty); an empty-element tag becomes start tag, value and end tag, and an empty value
  // leaves "<c></c>". False, with nothing changed, when there is no child position or the
  // child has child elements.
  bool SetChildData(const char* szValue);
  // Cuts the child position element from the "<" of its start tag to its last ">", with the
  // spaces, tabs, CRs and LFs after it when they run up to the next "<" or the end of the text.
  // The child position becomes the sibling before it (none when it was the first), so that
  // FindChildElem goes on with the one after it. False when there is no child position.
  bool RemoveChildElem();

  // After KeepUndo, the edits that follow (AddChildElem, SetChildData, RemoveChildElem) can be
  // taken back: Undo restores the text, the index and the position as they were at KeepUndo;
  // DropUndo forgets what was kept. Kept: the bytes that the edits replaced, or, when the
  // first edit had to copy a document shared with copies, that shared document. Undo and
  // DropUndo end the keeping, and so do Load, SetDoc and an assignment to this object, which
  // replace the document; a second KeepUndo starts afresh. Copies do not take what is kept.
  // Without KeepUndo they do nothing.
  void KeepUndo();
  void Undo();
  void DropUndo();

 private:
  // The text and index to edit, taken for this object alone first when they are shared.
  cfp::xml::MarkupDocument& Writable();
  // Makes the document empty, with the given error text; returns false.
  bool Fail(const char* szError);
  bool Parse(std::string&& text);
  // name is an XML name, or empty for any element.
  bool FindAmong(uint32_t parent, uint32_t after, std::string_view name, uint32_t& found) const;

  // Shared with copies until one edits; null for an empty document.
  cfp::xml::MarkupDocument* m_pDoc;
  uint32_t m_iPosParent;
  uint32_t m_iPos;
  uint32_t m_iPosChild;
  cfp::xml::AncestorPath m_ancestors;
  std::string m_strError;
  cfp::xml::UndoLog* m_pUndo;  // null unless keeping
};

#endif
