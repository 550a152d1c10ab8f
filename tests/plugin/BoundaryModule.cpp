// A module built as the plug-in is, with the same compiler, flags and runtime, for the test of
// exceptions across the boundary: one export lets an exhausted memory out, as GetConfigDoc and
// SetConfigDoc may; the other calls back into the host without catching what it throws.
#include <new>

extern "C" CFP_API void LetOutOfMemoryPass() { throw std::bad_alloc(); }

extern "C" CFP_API void CallBack(void (*callback)()) { callback(); }
