// Converting a settings file in UTF-16 to UTF-8 text.
#include "win32/Utf16Document.h"

#include <cstddef>

#include "os/Utf8.h"

namespace cfp {

namespace {

const char kXmlDeclarationStart[] = "<?xml";
// The length of the UTF-8 byte order mark EF BB BF, what the UTF-16 mark U+FEFF becomes.
const size_t kUtf8ByteOrderMarkBytes = 3;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The UTF-8 form of the UTF-16 units in bytes, two bytes each in the given order; false when
// they are not well-formed.
bool DecodeUnits(const std::string& bytes, bool bBigEndian, std::string& text) {
  if (bytes.size() % 2 != 0) return false;
  const auto unitAt = [&bytes, bBigEndian](size_t i) -> char32_t {
    const unsigned char first = static_cast<unsigned char>(bytes[i]);
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    return bBigEndian ? (first << 8) | second : (second << 8) | first;
  };
  text.reserve(bytes.size() / 2 * 3 / 2);
  char encoded[4];
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t point = unitAt(i);
    if (os::IsTrailSurrogate(point)) return false;
    if (os::IsLeadSurrogate(point)) {
      if (i + 2 >= bytes.size()) return false;
      const char32_t trail = unitAt(i + 2);
      if (!os::IsTrailSurrogate(trail)) return false;
      point = os::CombineSurrogates(point, trail);
      i += 2;
    }
    text.append(encoded, os::EncodeUtf8(point, encoded));
  }
  return true;
}

// Puts "UTF-8" in the place of the encoding name of the XML declaration at the start of text
// (after its byte order mark), if it has one.
void DeclareUtf8(std::string& text) {
  const size_t start = kUtf8ByteOrderMarkBytes;
  const size_t nameStart = start + sizeof kXmlDeclarationStart - 1;
  if (text.compare(start, nameStart - start, kXmlDeclarationStart) != 0 ||
      nameStart >= text.size() || !IsXmlSpace(text[nameStart])) {
    return;
  }
  const size_t end = text.find("?>", nameStart);
  if (end == std::string::npos) return;
  size_t at = text.find("encoding", nameStart);
  if (at == std::string::npos || at > end) return;
  at += sizeof "encoding" - 1;
  while (at < end && IsXmlSpace(text[at])) ++at;
  if (at == end || text[at] != '=') return;
  ++at;
  while (at < end && IsXmlSpace(text[at])) ++at;
  if (at == end || (text[at] != '"' && text[at] != '\'')) return;
  const size_t valueStart = at + 1;
  const size_t valueEnd = text.find(text[at], valueStart);
  if (valueEnd == std::string::npos || valueEnd > end) return;
  text.replace(valueStart, valueEnd - valueStart, "UTF-8");
}

}  // namespace

bool Utf16DocumentToUtf8(const std::string& bytes, std::string& text) {
  if (bytes.size() < 2) return false;
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  const unsigned char second = static_cast<unsigned char>(bytes[1]);
  const bool bLittleEndian = first == 0xFF && second == 0xFE;
  const bool bBigEndian = first == 0xFE && second == 0xFF;
  if (!bLittleEndian && !bBigEndian) return false;
  std::string converted;
  if (DecodeUnits(bytes, bBigEndian, converted)) {
    DeclareUtf8(converted);
    text = std::move(converted);
  }
  return true;
}

}  // namespace cfp
