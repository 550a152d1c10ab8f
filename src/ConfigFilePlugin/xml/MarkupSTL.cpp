// CMarkupSTL: positions over a shared, copy-on-write document.
#include "xml/MarkupSTL.h"

#include <cstring>
#include <memory>
#include <utility>

#include "os/Os.h"
#include "xml/MarkupDocument.h"
#include "xml/MarkupParser.h"
#include "xml/XmlName.h"
#include "xml/XmlText.h"

using xml::kNoElement;
using xml::MarkupDocument;

namespace {

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

bool ToWidePath(const char* szPath, WideString& path) {
  return szPath != nullptr && os::MultiByteToUtf16(szPath, 0, path);
}

}  // namespace

CMarkupSTL::CMarkupSTL()
    : m_pDoc(nullptr), m_iPosParent(kNoElement), m_iPos(kNoElement), m_iPosChild(kNoElement) {}

CMarkupSTL::CMarkupSTL(const CMarkupSTL& other)
    : m_pDoc(xml::Share(other.m_pDoc)),
      m_iPosParent(other.m_iPosParent),
      m_iPos(other.m_iPos),
      m_iPosChild(other.m_iPosChild) {}

CMarkupSTL& CMarkupSTL::operator=(const CMarkupSTL& other) {
  MarkupDocument* doc = xml::Share(other.m_pDoc);
  xml::Drop(m_pDoc);
  m_pDoc = doc;
  m_iPosParent = other.m_iPosParent;
  m_iPos = other.m_iPos;
  m_iPosChild = other.m_iPosChild;
  return *this;
}

CMarkupSTL::~CMarkupSTL() { xml::Drop(m_pDoc); }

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
  const os::SettingsFileLock lock(szPath);
  return !lock.TimedOut() && os::ReplaceFileContents(szPath, GetDoc(), false);
}

bool CMarkupSTL::SetDoc(const char* szDoc) {
  return Parse(szDoc == nullptr ? std::string() : std::string(szDoc));
}

bool CMarkupSTL::SetDoc(std::string&& strDoc) { return Parse(std::move(strDoc)); }

bool CMarkupSTL::Fail(const char* szError) {
  ResetPos();
  xml::Drop(m_pDoc);
  m_pDoc = nullptr;
  m_strError = szError;
  return false;
}

bool CMarkupSTL::Parse(std::string&& text) {
  ResetPos();
  xml::Drop(m_pDoc);
  m_pDoc = nullptr;
  std::unique_ptr<MarkupDocument> doc(new MarkupDocument);
  doc->text = std::move(text);
  if (!xml::ParseElements(doc->text, doc->elements, m_strError)) return false;
  m_strError.clear();
  m_pDoc = doc.release();
  return true;
}

const std::string& CMarkupSTL::GetDoc() const { return m_pDoc ? m_pDoc->text : EmptyText(); }

bool CMarkupSTL::IsWellFormed() const { return m_pDoc && !m_pDoc->elements.empty(); }

const std::string& CMarkupSTL::GetError() const { return m_strError; }

bool CMarkupSTL::FindAmong(uint32_t parent, uint32_t after, const char* szName,
                           uint32_t& found) const {
  if (!m_pDoc) return false;
  const bool any = szName == nullptr || *szName == '\0';
  if (!any && !xml::IsName(szName)) return false;
  const size_t nameSize = any ? 0 : std::strlen(szName);
  uint32_t e = after == kNoElement ? m_pDoc->FirstChild(parent) : m_pDoc->NextSibling(after);
  for (; e != kNoElement; e = m_pDoc->NextSibling(e)) {
    if (any || m_pDoc->NameIs(e, szName, nameSize)) {
      found = e;
      return true;
    }
  }
  return false;
}

bool CMarkupSTL::FindElem(const char* szName) {
  uint32_t found;
  if (!FindAmong(m_iPosParent, m_iPos, szName, found)) return false;
  m_iPos = found;
  m_iPosChild = kNoElement;
  return true;
}

bool CMarkupSTL::FindChildElem(const char* szName) {
  uint32_t found;
  if (m_iPos == kNoElement || !FindAmong(m_iPos, m_iPosChild, szName, found)) return false;
  m_iPosChild = found;
  return true;
}

bool CMarkupSTL::IntoElem() {
  if (m_iPos == kNoElement) return false;
  m_iPosParent = m_iPos;
  m_iPos = m_iPosChild;
  m_iPosChild = kNoElement;
  return true;
}

bool CMarkupSTL::OutOfElem() {
  if (m_iPosParent == kNoElement) return false;
  m_iPosChild = m_iPos;
  m_iPos = m_iPosParent;
  m_iPosParent = m_pDoc->elements[m_iPosParent].parent;
  return true;
}

void CMarkupSTL::ResetPos() { m_iPosParent = m_iPos = m_iPosChild = kNoElement; }

std::string CMarkupSTL::GetTagName() const {
  return m_iPos == kNoElement ? std::string() : m_pDoc->Name(m_iPos);
}

std::string CMarkupSTL::GetChildTagName() const {
  return m_iPosChild == kNoElement ? std::string() : m_pDoc->Name(m_iPosChild);
}

std::string CMarkupSTL::DataOf(uint32_t element) const {
  if (element == kNoElement || m_pDoc->HasChildren(element) || m_pDoc->IsEmptyTag(element)) {
    return std::string();
  }
  return xml::ReadText(m_pDoc->Content(element), m_pDoc->ContentSize(element));
}

std::string CMarkupSTL::GetData() const { return DataOf(m_iPos); }

std::string CMarkupSTL::GetChildData() const { return DataOf(m_iPosChild); }

MarkupDocument& CMarkupSTL::Writable() {
  if (xml::IsShared(m_pDoc)) {
    MarkupDocument* copy = new MarkupDocument(*m_pDoc);
    xml::Drop(m_pDoc);
    m_pDoc = copy;
  }
  return *m_pDoc;
}

bool CMarkupSTL::AddChildElem(const char* szName, const char* szValue) {
  if (m_iPos == kNoElement || !xml::IsName(szName)) return false;
  m_iPosChild = Writable().AddChild(m_iPos, szName, xml::EscapeText(szValue));
  return true;
}

bool CMarkupSTL::SetChildData(const char* szValue) {
  if (m_iPosChild == kNoElement || m_pDoc->HasChildren(m_iPosChild)) return false;
  Writable().SetContent(m_iPosChild, xml::EscapeText(szValue));
  return true;
}

bool CMarkupSTL::RemoveChildElem() {
  if (m_iPosChild == kNoElement) return false;
  uint32_t before = kNoElement;
  for (uint32_t e = m_pDoc->FirstChild(m_iPos); e != m_iPosChild; e = m_pDoc->NextSibling(e)) {
    before = e;
  }
  Writable().Remove(m_iPosChild);
  m_iPosChild = before;
  return true;
}
