// The counter behind os::InjectFault, shared by both platform files: each system call of the
// file functions asks it first whether to fail.
#ifndef CONFIGFILEPLUGIN_OSFAULTS_H
#define CONFIGFILEPLUGIN_OSFAULTS_H

#include "os/Os.h"

namespace cfp::os {

// True when this call is the one to fail, with the fault to fail it with; the caller then fails
// it with the platform's error code for that fault.
bool TakeInjectedFault(Fault& fault);
// True when this mutex creation is the one to fail; the caller then fails it for want of
// resources.
bool TakeInjectedMutexFault();

}  // namespace cfp::os

#endif
