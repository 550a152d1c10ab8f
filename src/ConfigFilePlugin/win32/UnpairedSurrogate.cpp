// Finding UTF-16 surrogates that are not part of a pair.
#include "win32/UnpairedSurrogate.h"

#include "os/Utf8.h"

namespace cfp {

using os::IsLeadSurrogate;
using os::IsTrailSurrogate;

bool HasUnpairedSurrogate(const WideChar* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (IsLeadSurrogate(text[i]) && i + 1 < size && IsTrailSurrogate(text[i + 1])) {
      ++i;
    } else if (IsLeadSurrogate(text[i]) || IsTrailSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace cfp
