// What the fuzz targets share: the script that an input is read as, and the check that aborts
// when an invariant does not hold.
#ifndef CFP_FUZZ_FUZZSCRIPT_H
#define CFP_FUZZ_FUZZSCRIPT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant failed: %s\n", what);
    std::abort();
  }
}

// The bytes of an input. An operation takes a byte; a string takes a length byte and that many
// bytes, and ends at a NUL among them, as the call sees it. Past the end every byte reads as
// zero.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Done() const { return m_size == 0; }

  uint8_t Byte() {
    if (m_size == 0) return 0;
    --m_size;
    return *m_data++;
  }

  std::string Text() {
    const size_t length = std::min<size_t>(Byte(), m_size);
    std::string text(reinterpret_cast<const char*>(m_data), length);
    m_data += length;
    m_size -= length;
    text.resize(std::strlen(text.c_str()));
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

#endif
