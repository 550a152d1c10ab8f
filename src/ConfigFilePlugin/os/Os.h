// The operating-system layer: the only code that calls the platform. OsWin32.cpp implements it
// with Win32 wide functions, OsPosix.cpp for Linux; CMake picks one. Paths are UTF-16 on every
// platform. Nothing here throws but std::bad_alloc; a failed call keeps the platform's error
// code, which LastError() returns on the same thread.
#ifndef CONFIGFILEPLUGIN_OS_H
#define CONFIGFILEPLUGIN_OS_H

#include <cstdint>
#include <string>

#include "WideChar.h"

namespace os {

// The folder separator of the platform's paths.
extern const WideChar kPathSeparator;

// The platform error code (GetLastError / errno) of the last failed call on this thread.
uint32_t LastError();

// ---- text ----

// Code page 65001 is UTF-8 everywhere; code page 0 is the platform's encoding of file names
// (the ANSI code page on Windows). Malformed input and unmappable characters become the
// platform's replacement character; false only when the conversion itself cannot run
// (for example an unknown code page). Both stop at the terminating zero.
bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out);
bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out);

// ---- process ----

// Full path of the executable file of the current process (not of this library).
// False when the system cannot tell it.
bool ExecutablePath(WideString& path);

// ---- mutex ----

// An unnamed recursive mutex: the owning thread may take it again without blocking and
// releases it as often; a mutex left by a thread that ended while owning it goes to the next
// waiter, which goes on as if the wait had succeeded.
typedef void* MutexHandle;
MutexHandle CreateMutexObject();  // null when the system cannot create one
void LockMutex(MutexHandle mutex);
void UnlockMutex(MutexHandle mutex);
void CloseMutex(MutexHandle mutex);

// ---- files ----

bool PathExists(const WideString& path);  // a file or a folder
bool CreateFolder(const WideString& path);  // one level; an existing folder fails
// When the file's attributes can be read, clears its read-only mark (Windows: attributes set to
// normal; POSIX: the owner's write permission added). False when they cannot be read.
bool ResetAttributes(const WideString& path);
bool RemoveFile(const WideString& path);

// An open file, held without sharing: a second open of the same file fails while it is open.
typedef intptr_t FileHandle;
extern const FileHandle kInvalidFile;
enum class OpenMode { OpenAlways, CreateAlways };
FileHandle OpenExclusive(const WideString& path, OpenMode mode);
bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead);
bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten);
bool CloseFile(FileHandle file);

// Reads a whole file. False on any failure, with the contents left empty.
bool ReadWholeFile(const WideString& path, std::string& contents);

// Replaces the file at path with the given bytes so that a failure never leaves it
// half-written: the bytes go to a new temporary file in the same folder, are flushed to disk,
// and the temporary file is renamed over the target. A read-only target fails unchanged; a
// replaced file keeps its permissions; a symbolic link stays one. On failure nothing is left
// behind and the target is untouched.
bool ReplaceFileContents(const WideString& path, const std::string& contents);

}  // namespace os

#endif
