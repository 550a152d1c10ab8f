// The folder of the host process's executable.
#ifndef CONFIGFILEPLUGIN_MODULEDIRECTORY_H
#define CONFIGFILEPLUGIN_MODULEDIRECTORY_H

#include "WideChar.h"

namespace cfp {

// The executable's folder with its trailing separator, worked out once per process; empty
// when the system cannot tell it or the path holds no separator. Not synchronised: the
// service's construction is its only caller.
WideString GetModuleDirectory();

}  // namespace cfp

#endif
