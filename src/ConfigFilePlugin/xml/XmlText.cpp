// Escaping and decoding of element text.
#include "xml/XmlText.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml/XmlName.h"

namespace xml {
namespace {

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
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

// The reference at p ("&..."), appended to out as what it stands for; returns its length, or
// 0 when p starts no reference that is decoded.
size_t AppendReference(const char* p, const char* end, std::string& out) {
  if (end - p > 1 && p[1] == '#') {
    uint32_t cp = 0;
    const size_t length = ParseCharReference(p, end, cp);
    if (length != 0) AppendUtf8(cp, out);
    return length;
  }
  for (const Entity& e : kEntities) {
    if (static_cast<size_t>(end - p) >= e.size && std::memcmp(p, e.text, e.size) == 0) {
      out += e.value;
      return e.size;
    }
  }
  return 0;
}

std::string DecodeReferences(const char* p, const char* end) {
  std::string out;
  out.reserve(static_cast<size_t>(end - p));
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (amp == nullptr) amp = end;
    out.append(p, amp);
    if (amp == end) break;
    const size_t length = AppendReference(amp, end, out);
    if (length == 0) out += '&';
    p = amp + (length == 0 ? 1 : length);
  }
  return out;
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

std::string ReadText(const char* content, size_t size) {
  const char* const end = content + size;
  const char* p = content;
  while (p < end && IsSpace(*p)) ++p;
  const size_t openSize = sizeof kCdataOpen - 1;
  if (static_cast<size_t>(end - p) >= openSize && std::memcmp(p, kCdataOpen, openSize) == 0) {
    const char* const body = p + openSize;
    const std::string_view rest(body, static_cast<size_t>(end - body));
    const size_t close = rest.find(kCdataClose);
    if (close != std::string_view::npos) return std::string(body, close);
  }
  return DecodeReferences(content, end);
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

}  // namespace xml
