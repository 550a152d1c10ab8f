// Finding UTF-16 surrogates that are not part of a pair.
#include "win32/UnpairedSurrogate.h"

namespace {

bool IsLead(WideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrail(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool HasUnpairedSurrogate(const WideChar* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (IsLead(text[i]) && i + 1 < size && IsTrail(text[i + 1])) {
      ++i;
    } else if (IsLead(text[i]) || IsTrail(text[i])) {
      return true;
    }
  }
  return false;
}
