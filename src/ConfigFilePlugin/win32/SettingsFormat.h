// The fixed values of the settings files: their names, the root element and the bytes of a
// new file.
#ifndef CONFIGFILEPLUGIN_SETTINGSFORMAT_H
#define CONFIGFILEPLUGIN_SETTINGSFORMAT_H

#include <cstddef>
#include <cstdint>

#include "WideChar.h"

namespace cfp {

enum : int32_t { kSysDocument = 0, kUserDocument = 1 };

const WideChar kSysFileName[] = CFP_WIDE("SysSetting.xml");
const WideChar kUserFolderName[] = CFP_WIDE("userdata");
const WideChar kUserFileName[] = CFP_WIDE("UserSetting.xml");
// An unloadable user file is kept as "<file>.corrupt", later ones as "<file>.corrupt-2" up to
// "<file>.corrupt-1000".
const WideChar kCorruptSuffix[] = CFP_WIDE(".corrupt");
const unsigned kMaxKeptCopies = 1000;
const char kRootElement[] = "vexadoc";

// A new or empty settings file receives exactly these 64 bytes: the UTF-8 byte order mark and
// an empty root element, with no line end after it.
const char kDefaultDocument[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n</vexadoc>";
const size_t kDefaultDocumentSize = sizeof kDefaultDocument - 1;
static_assert(kDefaultDocumentSize == 64, "the default document is 64 bytes");

// Names take at most this many UTF-8 bytes, values this many UTF-16 units, paths this many
// characters.
const size_t kMaxNameBytes = 260;
const size_t kMaxValueUnits = 260;
const size_t kMaxPathChars = 260;

}  // namespace cfp

#endif
