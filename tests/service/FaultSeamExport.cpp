// The control of the OS layer's fault seam, exported by the test build of the plug-in module so
// that a test can fail the system calls that the service makes inside it.
#include "os/Os.h"

using namespace cfp;

extern "C" CFP_API void CfpInjectFault(uint32_t nth) { os::InjectFault(nth); }

extern "C" CFP_API bool CfpFaultWasInjected() { return os::FaultWasInjected(); }

extern "C" CFP_API void CfpInjectMutexFault() { os::InjectMutexFault(); }
