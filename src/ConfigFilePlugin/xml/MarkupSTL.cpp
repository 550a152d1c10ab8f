// CMarkupSTL: positions over a shared, copy-on-write document.
#include "xml/MarkupSTL.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "os/Os.h"
#include "xml/MarkupDocument.h"
#include "xml/XmlName.h"
#include "xml/XmlText.h"

// CMarkupSTL stays in the global namespace; its parts are the library's own.
namespace os = cfp::os;
namespace xml = cfp::xml;
using xml::kNoElement;
using xml::MarkupDocument;

namespace cfp::xml {

// What KeepUndo keeps: the position, and either the shared document that the first edit
// copied or the replacements of the edits since.
struct UndoLog {
  // Only before or journal ends up holding the edits: Writable fills before while the journal is
  // still empty, and from then on JournalOf returns null, so nothing more is recorded.
  UndoLog(uint32_t parent, uint32_t main, uint32_t child, const AncestorPath& path)
      : positions{parent, main, child}, ancestors(path) {}
  // The log owns one hold on before, which its destructor gives back; a copied log would give back
  // the same hold twice.
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;
  ~UndoLog() { Drop(before); }

  uint32_t positions[3];
  AncestorPath ancestors;
  MarkupDocument* before = nullptr;
  Journal journal;
};

}  // namespace cfp::xml

namespace {

// Gives GetDoc something to refer to when there is no document. The function-local static is built
// once, on first use, even with several threads.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

// The content whose text GetData or GetChildData gives for the element; empty when it gives
// none.
std::string_view ContentOf(const MarkupDocument* doc, uint32_t element) {
  if (element == kNoElement || doc->HasChildren(element)) return std::string_view();
  return doc->Content(element);
}

std::string DataOf(const MarkupDocument* doc, uint32_t element) {
  const std::string_view content = ContentOf(doc, element);
  return xml::ReadText(content.data(), content.size());
}

// Where the next edit keeps what it replaces: nowhere when nothing is kept, or when Undo goes
// back to the document held before the first edit.
xml::Journal* JournalOf(xml::UndoLog* log) {
  return log == nullptr || log->before != nullptr ? nullptr : &log->journal;
}

// The name that FindElem or FindChildElem looks for: empty for any element when szName is null
// or empty; false when szName is no XML name, which no element has.
bool NameToFind(const char* szName, std::string_view& name) {
  // An empty name means any element to FindAmong, so a szName from which no name can be read has
  // to end in false here; passed on as empty, it would match everything.
  if (szName == nullptr || *szName == '\0') return true;
  name = std::string_view(szName, xml::NameLength(szName));
  return !name.empty();
}

bool ToWidePath(const char* szPath, WideString& path) {
  return szPath != nullptr && os::MultiByteToUtf16(szPath, 0, path);
}

}  // namespace

CMarkupSTL::CMarkupSTL()
    : m_pDoc(nullptr),
      m_iPosParent(kNoElement),
      m_iPos(kNoElement),
      m_iPosChild(kNoElement),
      m_pUndo(nullptr) {}

CMarkupSTL::CMarkupSTL(const CMarkupSTL& other)
    : m_pDoc(xml::Share(other.m_pDoc)),
      m_iPosParent(other.m_iPosParent),
      m_iPos(other.m_iPos),
      m_iPosChild(other.m_iPosChild),
      m_ancestors(other.m_ancestors),
      m_pUndo(nullptr) {}

// Share comes before Drop so that the document survives when both objects hold the same one,
// self-assignment included: the new hold is taken before the old one goes. Self-assignment also
// leaves a running KeepUndo in place.
CMarkupSTL& CMarkupSTL::operator=(const CMarkupSTL& other) {
  MarkupDocument* doc = xml::Share(other.m_pDoc);
  if (this != &other) DropUndo();
  xml::Drop(m_pDoc);
  m_pDoc = doc;
  m_iPosParent = other.m_iPosParent;
  m_iPos = other.m_iPos;
  m_iPosChild = other.m_iPosChild;
  m_ancestors = other.m_ancestors;
  return *this;
}

CMarkupSTL::~CMarkupSTL() {
  DropUndo();
  xml::Drop(m_pDoc);
}

bool CMarkupSTL::Load(const char* szPath) {
  WideString path;
  if (!ToWidePath(szPath, path)) return Fail("the path cannot be converted");
  return Load(path.c_str());
}

bool CMarkupSTL::Load(const WideChar* szPath) {
  if (szPath == nullptr) return Fail("no path given");
  std::string contents;
  if (!os::ReadWholeFile(szPath, contents)) {
    const std::string error =
        "the file cannot be read (system error " + std::to_string(os::LastError()) + ")";
    return Fail(error.c_str());
  }
  return Parse(std::move(contents));
}

bool CMarkupSTL::Save(const char* szPath) const {
  WideString path;
  return ToWidePath(szPath, path) && Save(path.c_str());
}

bool CMarkupSTL::Save(const WideChar* szPath) const {
  if (szPath == nullptr) return false;
  // Under the lock of a settings file that the service keeps, where there is one; a file of the
  // host's own gets no lock file beside it.
  return os::ReplaceFileContents(szPath, GetDoc(), false);
}

bool CMarkupSTL::SetDoc(const char* szDoc) {
  // The text is copied before Parse drops the current document, so szDoc may point into this
  // object's own text.
  return Parse(szDoc == nullptr ? std::string() : std::string(szDoc));
}

bool CMarkupSTL::SetDoc(std::string&& strDoc) { return Parse(std::move(strDoc)); }

bool CMarkupSTL::Fail(const char* szError) {
  DropUndo();
  ResetPos();
  xml::Drop(m_pDoc);
  m_pDoc = nullptr;
  m_strError = szError;
  return false;
}

// The old document goes before the new text is parsed, so a failure leaves the object empty rather
// than with its former content. Until release hands it to m_pDoc, the unique_ptr frees the new
// document on failure or exception.
bool CMarkupSTL::Parse(std::string&& text) {
  DropUndo();
  ResetPos();
  xml::Drop(m_pDoc);
  m_pDoc = nullptr;
  std::unique_ptr<MarkupDocument> doc(new MarkupDocument);
  doc->text = std::move(text);
  if (!doc->Parse(m_strError)) return false;
  m_strError.clear();
  m_pDoc = doc.release();
  return true;
}

const std::string& CMarkupSTL::GetDoc() const { return m_pDoc ? m_pDoc->text : EmptyText(); }

bool CMarkupSTL::IsWellFormed() const { return m_pDoc && !m_pDoc->elements.empty(); }

const std::string& CMarkupSTL::GetError() const { return m_strError; }

// With after none, a named search under a parent that the name index covers is answered by that
// index; otherwise the siblings are walked one by one. found may be set to none on a miss, so
// callers use it only after true.
bool CMarkupSTL::FindAmong(uint32_t parent, uint32_t after, std::string_view name,
                           uint32_t& found) const {
  if (!m_pDoc) return false;
  const bool any = name.empty();
  if (!any && after == kNoElement && m_pDoc->names.Covers(parent) && m_pDoc->names.Ready(*m_pDoc)) {
    found = m_pDoc->names.Find(*m_pDoc, parent, name.data(), name.size());
    return found != kNoElement;
  }
  uint32_t e =
      after == kNoElement ? m_pDoc->FirstChild(parent) : m_pDoc->NextSibling(parent, after);
  for (; e != kNoElement; e = m_pDoc->NextSibling(parent, e)) {
    if (any || m_pDoc->NameIs(e, name.data(), name.size())) {
      found = e;
      return true;
    }
  }
  return false;
}

bool CMarkupSTL::FindElem(const char* szName) {
  std::string_view name;
  uint32_t found;
  if (!NameToFind(szName, name) || !FindAmong(m_iPosParent, m_iPos, name, found)) return false;
  m_iPos = found;
  m_iPosChild = kNoElement;
  return true;
}

bool CMarkupSTL::FindChildElem(const char* szName) {
  std::string_view name;
  uint32_t found;
  // Without a main position the search must stop here: FindAmong takes a parent of none as the top
  // level and would offer the root as a child.
  if (m_iPos == kNoElement || !NameToFind(szName, name) ||
      !FindAmong(m_iPos, m_iPosChild, name, found)) {
    return false;
  }
  m_iPosChild = found;
  return true;
}

bool CMarkupSTL::IntoElem() {
  if (m_iPos == kNoElement) return false;
  // depth counts the ancestors above the parent position, so stepping into the root stores
  // nothing. Entering its child stores the root in kept[0] and makes depth 1. From the ninth
  // ancestor on only depth grows.
  if (m_iPosParent != kNoElement) {
    if (m_ancestors.depth < xml::AncestorPath::kKept) {
      m_ancestors.kept[m_ancestors.depth] = m_iPosParent;
    }
    ++m_ancestors.depth;
  }
  m_iPosParent = m_iPos;
  m_iPos = m_iPosChild;
  m_iPosChild = kNoElement;
  return true;
}

bool CMarkupSTL::OutOfElem() {
  if (m_iPosParent == kNoElement) return false;
  m_iPosChild = m_iPos;
  m_iPos = m_iPosParent;
  // Depth 0 means the parent position was the root, so nothing lies above it. Depth 8 drops to 7
  // and reads kept[7]; depth 9 drops to 8, which was not stored, so the index is searched.
  if (m_ancestors.depth == 0) {
    m_iPosParent = kNoElement;
  } else if (--m_ancestors.depth < xml::AncestorPath::kKept) {
    m_iPosParent = m_ancestors.kept[m_ancestors.depth];
  } else {
    m_iPosParent = m_pDoc->Parent(m_iPos);
  }
  return true;
}

void CMarkupSTL::ResetPos() {
  m_iPosParent = m_iPos = m_iPosChild = kNoElement;
  // The entries in kept can stay, since those at or beyond depth are not read before IntoElem
  // writes them again.
  m_ancestors.depth = 0;
}

std::string CMarkupSTL::GetTagName() const {
  return m_iPos == kNoElement ? std::string() : m_pDoc->Name(m_iPos);
}

std::string CMarkupSTL::GetChildTagName() const {
  return m_iPosChild == kNoElement ? std::string() : m_pDoc->Name(m_iPosChild);
}

std::string CMarkupSTL::GetData() const { return DataOf(m_pDoc, m_iPos); }

std::string CMarkupSTL::GetChildData() const { return DataOf(m_pDoc, m_iPosChild); }

size_t CMarkupSTL::ReadPath(const std::string_view* names, size_t count, char* buffer, size_t size,
                            size_t& length) const {
  uint32_t element = kNoElement;
  // Only the first name starts from the object's position; later ones search from the first child.
  // With a as root, b in it and the position at the top, {"a", "b"} reads b. length is set only
  // when the whole path is found.
  for (size_t found = 0; found < count; ++found) {
    const uint32_t parent = found == 0 ? m_iPosParent : element;
    const uint32_t after = found == 0 ? m_iPos : kNoElement;
    if (!FindAmong(parent, after, names[found], element)) return found;
  }
  const std::string_view content = ContentOf(m_pDoc, element);
  length = xml::ReadTextInto(content.data(), content.size(), buffer, size);
  return count;
}

MarkupDocument& CMarkupSTL::Writable() {
  if (xml::IsShared(m_pDoc)) {
    // The copy is made before anything changes, so an allocation failure leaves document and log
    // as they were. If the journal already has entries, the shared document is no longer the state
    // at KeepUndo; it is let go and the journal carries on.
    MarkupDocument* copy = new MarkupDocument(*m_pDoc);
    if (m_pUndo != nullptr && m_pUndo->before == nullptr && m_pUndo->journal.empty()) {
      m_pUndo->before = m_pDoc;  // the holder passes to the log
    } else {
      xml::Drop(m_pDoc);
    }
    m_pDoc = copy;
  }
  return *m_pDoc;
}

bool CMarkupSTL::AddChildElem(const char* szName, const char* szValue) {
  if (m_iPos == kNoElement || !xml::IsName(szName)) return false;
  const std::string escaped = xml::EscapeText(szValue);
  // Writable has to run before JournalOf, because it may move the shared document into the log and
  // so decide whether this edit is recorded.
  MarkupDocument& doc = Writable();
  m_iPosChild = doc.AddChild(m_iPos, szName, escaped, JournalOf(m_pUndo));
  return true;
}

bool CMarkupSTL::SetChildData(const char* szValue) {
  if (m_iPosChild == kNoElement || m_pDoc->HasChildren(m_iPosChild)) return false;
  const std::string escaped = xml::EscapeText(szValue);
  Writable().SetContent(m_iPosChild, escaped, JournalOf(m_pUndo));
  return true;
}

bool CMarkupSTL::RemoveChildElem() {
  if (m_iPosChild == kNoElement) return false;
  // The sibling before is looked up while the child is still in the index, by walking from the
  // first child; the cost grows with the number of children ahead of it.
  uint32_t before = kNoElement;
  for (uint32_t e = m_pDoc->FirstChild(m_iPos); e != m_iPosChild;
       e = m_pDoc->NextSibling(m_iPos, e)) {
    before = e;
  }
  Writable().Remove(m_iPos, m_iPosChild, JournalOf(m_pUndo));
  m_iPosChild = before;
  return true;
}

void CMarkupSTL::KeepUndo() {
  DropUndo();
  m_pUndo = new xml::UndoLog(m_iPosParent, m_iPos, m_iPosChild, m_ancestors);
}

void CMarkupSTL::Undo() {
  if (m_pUndo == nullptr) return;
  // The log is detached from the object first, so it is freed on every way out and the Writable
  // call below cannot add to it.
  const std::unique_ptr<xml::UndoLog> log(m_pUndo);
  m_pUndo = nullptr;
  if (log->before != nullptr) {
    xml::Drop(m_pDoc);
    m_pDoc = log->before;
    // The log's hold has passed to m_pDoc; cleared here, it is not given back again when the log
    // is destroyed.
    log->before = nullptr;
  } else if (!log->journal.empty()) {
    // The replacements taken back last to first give the text as it was, which parsed then and
    // so parses again to the index it had.
    MarkupDocument& doc = Writable();
    // Each entry's offset fits the text as it stood right after that edit, hence the reverse
    // order. An entry with from 6, inserted 5 and replaced "old" turns "<p><c>value</c></p>" back
    // into "<p><c>old</c></p>".
    for (auto kept = log->journal.rbegin(); kept != log->journal.rend(); ++kept) {
      doc.text.replace(kept->from, kept->inserted, kept->replaced);
    }
    std::string error;
    doc.Parse(error);
  }
  // Restored even when no edit was made, so Undo also takes back mere moves of the position.
  m_iPosParent = log->positions[0];
  m_iPos = log->positions[1];
  m_iPosChild = log->positions[2];
  m_ancestors = log->ancestors;
}

void CMarkupSTL::DropUndo() {
  delete m_pUndo;
  m_pUndo = nullptr;
}
