// Whether a wide text from the interface holds a UTF-16 unit that stands for no character.
#ifndef CONFIGFILEPLUGIN_UNPAIREDSURROGATE_H
#define CONFIGFILEPLUGIN_UNPAIREDSURROGATE_H

#include <cstddef>

#include "WideChar.h"

namespace cfp {

// True when the size units at text hold a lead surrogate (U+D800-U+DBFF) that no trail
// surrogate (U+DC00-U+DFFF) follows, or a trail surrogate that no lead one precedes. Such a
// unit has no UTF-8 form: converted, it would become U+FFFD, so that two different names would
// become one and a value would be read back other than it was written.
bool HasUnpairedSurrogate(const WideChar* text, size_t size);

}  // namespace cfp

#endif
