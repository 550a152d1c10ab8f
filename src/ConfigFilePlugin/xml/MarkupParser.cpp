// One pass over the text, with the open elements on a stack of its own instead of the call
// stack, so that nesting depth costs no call stack.
#include "xml/MarkupParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/NameIndex.h"
#include "xml/XmlName.h"

namespace cfp::xml {
namespace {

// Whether the size bytes at a and b are equal: the short names of end tags, compared without a
// call.
bool SameBytes(const char* a, const char* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool StartsWith(const char* p, const char* end, const char* prefix) {
  const size_t size = std::strlen(prefix);
  return static_cast<size_t>(end - p) >= size && std::memcmp(p, prefix, size) == 0;
}

class Parser {
 public:
  Parser(const std::string& text, std::vector<Element>& elements, std::vector<uint32_t>& crowded)
      : m_begin(text.data()),
        m_end(text.data() + text.size()),
        m_p(m_begin),
        m_elements(elements),
        m_crowded(crowded) {}

  bool Run(std::string& error) {
    if (!ParseProlog() || !ParseRoot()) {
      error = std::string(m_error) + " at offset " + std::to_string(m_p - m_begin);
      m_elements.clear();
      m_crowded.clear();
      return false;
    }
    // Denser markup than the reservation's outgrew it, or far sparser left much of it unused:
    // then the index is cut to size.
    if (m_elements.capacity() - m_elements.size() > m_elements.size() / 8) {
      m_elements.shrink_to_fit();
    }
    std::sort(m_crowded.begin(), m_crowded.end());
    return true;
  }

 private:
  bool Fail(const char* what) {
    m_error = what;
    return false;
  }

  uint32_t Offset(const char* p) const { return static_cast<uint32_t>(p - m_begin); }

  void SkipSpace() {
    while (m_p < m_end && IsSpace(*m_p)) ++m_p;
  }

  // Moves past the next occurrence of terminator; false when there is none.
  bool SkipPast(const char* terminator) {
    const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
    const size_t at = rest.find(terminator);
    if (at == std::string_view::npos) return false;
    m_p += at + std::strlen(terminator);
    return true;
  }

  // At "<!--": the comment, which must not hold "--".
  bool SkipComment() {
    m_p += 4;
    const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
    const size_t at = rest.find("--");
    if (at == std::string_view::npos) return Fail("unclosed comment");
    m_p += at + 2;
    if (m_p == m_end || *m_p != '>') return Fail("\"--\" inside a comment");
    ++m_p;
    return true;
  }

  // At "<?": a processing instruction. Its target is a name; "xml" in any case is reserved,
  // and only the very first markup may be the declaration "<?xml".
  bool SkipProcessingInstruction(bool declarationAllowed) {
    m_p += 2;
    const size_t length = ScanName(m_p, m_end);
    if (length == 0) return Fail("processing instruction without a target");
    const bool reserved =
        length == 3 && (m_p[0] | 0x20) == 'x' && (m_p[1] | 0x20) == 'm' && (m_p[2] | 0x20) == 'l';
    if (reserved && !(declarationAllowed && std::memcmp(m_p, "xml", 3) == 0)) {
      return Fail("misplaced or misspelt XML declaration");
    }
    m_p += length;
    if (!StartsWith(m_p, m_end, "?>") && (m_p == m_end || !IsSpace(*m_p))) {
      return Fail("malformed processing instruction");
    }
    return SkipPast("?>") || Fail("unclosed processing instruction");
  }

  // A quoted literal at m_p; false when it is not closed.
  bool SkipQuoted() {
    const void* close = std::memchr(m_p + 1, *m_p, static_cast<size_t>(m_end - m_p - 1));
    if (close == nullptr) return false;
    m_p = static_cast<const char*>(close) + 1;
    return true;
  }

  // At "<!DOCTYPE": the declaration with its internal subset, whose markup declarations may
  // hold quoted literals with "]" or ">" in them.
  bool SkipDoctype() {
    m_p += 9;
    bool inSubset = false;
    while (m_p < m_end) {
      const char c = *m_p;
      if (!inSubset && c == '>') {
        ++m_p;
        return true;
      }
      if (c == '"' || c == '\'') {
        if (!SkipQuoted()) break;
      } else if (!inSubset && c == '[') {
        inSubset = true, ++m_p;
      } else if (inSubset && c == ']') {
        inSubset = false, ++m_p;
      } else if (inSubset && StartsWith(m_p, m_end, "<!--")) {
        if (!SkipComment()) return false;
      } else if (inSubset && StartsWith(m_p, m_end, "<?")) {
        if (!SkipProcessingInstruction(false)) return false;
      } else if (inSubset && c == '<') {
        if (!SkipMarkupDeclaration()) break;
      } else {
        ++m_p;
      }
    }
    return Fail("unclosed document type declaration");
  }

  // At the "<" of a markup declaration of the internal subset: up to its closing ">".
  bool SkipMarkupDeclaration() {
    ++m_p;
    while (m_p < m_end) {
      if (*m_p == '>') {
        ++m_p;
        return true;
      }
      if (*m_p != '"' && *m_p != '\'') {
        ++m_p;
      } else if (!SkipQuoted()) {
        return false;
      }
    }
    return false;
  }

  // Up to the root's start tag.
  bool ParseProlog() {
    bool first = true;
    for (;;) {
      const void* lt = std::memchr(m_p, '<', static_cast<size_t>(m_end - m_p));
      if (lt == nullptr) return Fail("no root element");
      m_p = static_cast<const char*>(lt);
      bool ok;
      if (StartsWith(m_p, m_end, "<?")) {
        ok = SkipProcessingInstruction(first);
      } else if (StartsWith(m_p, m_end, "<!--")) {
        ok = SkipComment();
      } else if (StartsWith(m_p, m_end, "<!DOCTYPE")) {
        ok = SkipDoctype();
      } else if (StartsWith(m_p, m_end, "<!") || StartsWith(m_p, m_end, "</")) {
        ok = Fail("markup before the root element");
      } else {
        return true;
      }
      if (!ok) return false;
      first = false;
    }
  }

  // At "<" + name: the start tag, indexed. Sets the name's length, and closed when it is an
  // empty-element tag.
  bool ParseStartTag(size_t& nameLength, bool& closed) {
    const char* const start = m_p++;
    nameLength = ScanName(m_p, m_end);
    if (nameLength == 0) return Fail("invalid element name");
    m_p += nameLength;
    // Most tags of a settings file end right after the name.
    while (m_p == m_end || *m_p != '>') {
      const char* const beforeSpace = m_p;
      SkipSpace();
      if (m_p == m_end) return Fail("unclosed start tag");
      if (*m_p == '>' || *m_p == '/') break;
      if (m_p == beforeSpace) return Fail("missing white space in start tag");
      if (!ParseAttribute()) return false;
    }
    closed = *m_p == '/';
    if (closed && (m_p + 1 == m_end || m_p[1] != '>')) return Fail("malformed empty-element tag");
    m_p += closed ? 2 : 1;
    Element e;
    e.start = Offset(start);
    e.contentEnd = closed ? e.start : 0;
    m_elements.push_back(e);
    return true;
  }

  // name = "value" or name = 'value'; the value holds no "<".
  bool ParseAttribute() {
    const size_t nameLength = ScanName(m_p, m_end);
    if (nameLength == 0) return Fail("invalid attribute name");
    m_p += nameLength;
    SkipSpace();
    if (m_p == m_end || *m_p != '=') return Fail("attribute without \"=\"");
    ++m_p;
    SkipSpace();
    if (m_p == m_end || (*m_p != '"' && *m_p != '\'')) return Fail("attribute value not quoted");
    const char* const open = m_p;
    if (!SkipQuoted()) return Fail("unclosed attribute value");
    if (std::memchr(open, '<', static_cast<size_t>(m_p - open)) != nullptr) {
      m_p = open;
      return Fail("\"<\" in attribute value");
    }
    return true;
  }

  // Moves to the next "<"; false when there is none. The line end between two elements is
  // looked at byte by byte, longer text by memchr.
  bool SkipToMarkup() {
    for (int i = 0; i < 4; ++i) {
      if (m_p == m_end) return false;
      if (*m_p == '<') return true;
      ++m_p;
    }
    const void* lt = std::memchr(m_p, '<', static_cast<size_t>(m_end - m_p));
    if (lt == nullptr) return false;
    m_p = static_cast<const char*>(lt);
    return true;
  }

  // At "</": the end tag of element, whose name is nameLength bytes long.
  bool ParseEndTag(uint32_t element, size_t nameLength) {
    const char* const lt = m_p;
    const char* const openName = m_begin + m_elements[element].start + 1;
    m_p += 2;
    const bool sameName =
        static_cast<size_t>(m_end - m_p) > nameLength && SameBytes(openName, m_p, nameLength);
    if (sameName) {
      m_p += nameLength;
      SkipSpace();
    }
    if (!sameName || m_p == m_end || *m_p != '>') {
      m_p = lt;
      return Fail("end tag does not match start tag");
    }
    ++m_p;
    m_elements[element].contentEnd = Offset(lt);
    return true;
  }

  // What an open element waits with for its end tag. Made in its place on the stack of open
  // elements: a copy of one built aside would be read whole right after its fields were
  // written one by one, which stalls the processor on every start tag.
  struct Open {
    Open(uint32_t index, size_t length) : element(index), children(0), nameLength(length) {}
    uint32_t element;
    uint32_t children;
    size_t nameLength;
  };

  // From the root's start tag to its end. The open elements, with the lengths of their names
  // and their child counts, wait on a stack for their end tags.
  bool ParseRoot() {
    // Settings files take about 47 bytes per element, with values of 16 to 40 bytes.
    m_elements.reserve(static_cast<size_t>(m_end - m_p) / 44 + 1);
    std::vector<Open> opened;
    size_t nameLength = 0;
    bool closed = false;
    if (!ParseStartTag(nameLength, closed)) return false;
    if (!closed) opened.emplace_back(0, nameLength);
    while (!opened.empty()) {
      if (!SkipToMarkup()) {
        m_p = m_end;
        return Fail("unclosed element");
      }
      const char next = m_p + 1 < m_end ? m_p[1] : '\0';
      if (next == '/') {
        const Open& open = opened.back();
        if (!ParseEndTag(open.element, open.nameLength)) return false;
        if (open.children >= kIndexedChildren) m_crowded.push_back(open.element);
        opened.pop_back();
      } else if (next == '?') {
        if (!SkipProcessingInstruction(false)) return false;
      } else if (next == '!') {
        if (StartsWith(m_p, m_end, "<!--")) {
          if (!SkipComment()) return false;
        } else if (StartsWith(m_p, m_end, "<![CDATA[")) {
          if (!SkipPast("]]>")) return Fail("unclosed CDATA section");
        } else {
          return Fail("invalid markup in content");
        }
      } else {
        if (!ParseStartTag(nameLength, closed)) return false;
        ++opened.back().children;
        if (!closed) opened.emplace_back(static_cast<uint32_t>(m_elements.size() - 1), nameLength);
      }
    }
    return true;
  }

  const char* const m_begin;
  const char* const m_end;
  const char* m_p;
  std::vector<Element>& m_elements;
  std::vector<uint32_t>& m_crowded;
  const char* m_error = "";
};

}  // namespace

bool ParseElements(const std::string& text, std::vector<Element>& elements,
                   std::vector<uint32_t>& crowded, std::string& error) {
  elements.clear();
  crowded.clear();
  if (text.size() >= kNoElement) {
    error = "document too large";
    return false;
  }
  return Parser(text, elements, crowded).Run(error);
}

}  // namespace cfp::xml
