// Escaping and decoding of element text.
#include "xml/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "os/Utf8.h"
#include "xml/XmlName.h"

namespace cfp::xml {
namespace {

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

// Where decoded text goes: its first bytes into a buffer of a given size, the rest counted only.
class Output {
 public:
  Output(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {}
  void Put(const char* bytes, size_t count) {
    if (m_length < m_size)
      std::memcpy(m_buffer + m_length, bytes, std::min(count, m_size - m_length));
    m_length += count;
  }
  void Put(char c) { Put(&c, 1); }
  size_t Length() const { return m_length; }

 private:
  char* const m_buffer;
  const size_t m_size;
  size_t m_length = 0;
};

void PutUtf8(uint32_t cp, Output& out) {
  char bytes[4];
  out.Put(bytes, os::EncodeUtf8(cp, bytes));
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character reference "&#...;" or "&#x...;" at p: its length, with the code point it names,
// or 0 when it is none or names no allowed character.
size_t ParseCharReference(const char* p, const char* end, uint32_t& cp) {
  const bool hex = end - p > 2 && p[2] == 'x';
  const char* q = p + (hex ? 3 : 2);
  const char* const digits = q;
  cp = 0;
  for (; q < end && DigitValue(*q, hex) >= 0; ++q) {
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(DigitValue(*q, hex));
    if (cp > 0x10FFFF) return 0;
  }
  if (q == digits || q == end || *q != ';') return 0;
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return static_cast<size_t>(q + 1 - p);
}

struct Entity {
  const char* text;
  size_t size;
  char value;
};

const Entity kEntities[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'},
};

// The reference at p ("&..."), put out as what it stands for; returns its length, or 0 when p
// starts no reference that is decoded.
size_t PutReference(const char* p, const char* end, Output& out) {
  if (end - p > 1 && p[1] == '#') {
    uint32_t cp = 0;
    const size_t length = ParseCharReference(p, end, cp);
    if (length != 0) PutUtf8(cp, out);
    return length;
  }
  for (const Entity& e : kEntities) {
    if (static_cast<size_t>(end - p) >= e.size && std::memcmp(p, e.text, e.size) == 0) {
      out.Put(e.value);
      return e.size;
    }
  }
  return 0;
}

void DecodeReferences(const char* p, const char* end, Output& out) {
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (amp == nullptr) amp = end;
    out.Put(p, static_cast<size_t>(amp - p));
    if (amp == end) break;
    const size_t length = PutReference(amp, end, out);
    if (length == 0) out.Put('&');
    p = amp + (length == 0 ? 1 : length);
  }
}

}  // namespace

std::string EscapeText(const char* value) {
  std::string out;
  if (value == nullptr) return out;
  for (const char* p = value; *p != 0; ++p) {
    switch (*p) {
      case '<': out += "&lt;"; break;
      case '&': out += "&amp;"; break;
      case '>': out += "&gt;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

size_t ReadTextInto(const char* content, size_t size, char* buffer, size_t bufferSize) {
  Output out(buffer, bufferSize);
  const char* const end = content + size;
  const char* p = content;
  while (p < end && IsSpace(*p)) ++p;
  const size_t openSize = sizeof kCdataOpen - 1;
  if (static_cast<size_t>(end - p) >= openSize && std::memcmp(p, kCdataOpen, openSize) == 0) {
    const char* const body = p + openSize;
    const std::string_view rest(body, static_cast<size_t>(end - body));
    const size_t close = rest.find(kCdataClose);
    if (close != std::string_view::npos) {
      out.Put(body, close);
      return out.Length();
    }
  }
  DecodeReferences(content, end, out);
  return out.Length();
}

std::string ReadText(const char* content, size_t size) {
  // Every reference is longer than what it stands for, so the text fits in size bytes.
  std::string text(size, '\0');
  text.resize(ReadTextInto(content, size, &text[0], size));
  return text;
}

bool IsXmlText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      return false;
  }
  return true;
}

}  // namespace cfp::xml
