// The library's entry routine on Windows: nothing to set up or tear down on process or thread
// attach and detach, so every notification succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
