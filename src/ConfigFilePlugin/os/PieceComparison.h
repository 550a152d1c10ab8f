// A file compared with a text a piece at a time, so that the file is never held whole: the part
// of LockedFileEquals that both platforms share.
#ifndef CONFIGFILEPLUGIN_OS_PIECECOMPARISON_H
#define CONFIGFILEPLUGIN_OS_PIECECOMPARISON_H

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace cfp::os {

// What is read at a time: a piece of kComparedPieceBytes, or the whole of a smaller text and
// one byte more, so that a longer file shows at once.
const size_t kComparedPieceBytes = 64 * 1024;

// read(buffer, size) reads the next at most size bytes of the file into buffer and returns how
// many, 0 at its end, or a negative number when it failed. equal tells whether the file, from
// where read starts to its end, is text. False when a read failed.
template <typename Read>
bool ReadsEqual(const std::string& text, Read read, bool& equal) {
  equal = false;
  std::vector<char> piece(text.size() < kComparedPieceBytes ? text.size() + 1
                                                            : kComparedPieceBytes);
  for (size_t offset = 0;;) {
    const long long n = read(piece.data(), piece.size());
    if (n < 0) return false;
    if (n == 0) {
      equal = offset == text.size();
      return true;
    }
    const size_t got = static_cast<size_t>(n);
    if (got > text.size() - offset || std::memcmp(piece.data(), &text[offset], got) != 0) {
      return true;
    }
    offset += got;
  }
}

}  // namespace cfp::os

#endif
