// The operating-system layer: the only code that calls the platform. OsWin32.cpp implements it
// with Win32 wide functions, OsPosix.cpp for Linux; CMake picks one. Paths are UTF-16 on every
// platform. Nothing here throws but std::bad_alloc; a failed call keeps the platform's error
// code, which LastError() returns on the same thread.
#ifndef CONFIGFILEPLUGIN_OS_H
#define CONFIGFILEPLUGIN_OS_H

#include <cstddef>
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
// (for example an unknown code page). Both stop at the terminating zero. On POSIX, code page 0
// keeps every file name: bytes that are not UTF-8 become the lone surrogates U+DC80-U+DCFF
// and turn back into the same bytes, as do paths given to the file functions below.
bool MultiByteToUtf16(const char* text, uint32_t codePage, WideString& out);
bool Utf16ToMultiByte(const WideChar* text, uint32_t codePage, std::string& out);

// Code page 65001 conversions into the caller's buffer, with no heap allocation, and with the
// results of the two above. text holds size units or bytes (no terminator needed). Writes at
// most capacity units or bytes, no terminator, and sets length to the full length of the
// result; true when it fit.
bool Utf16ToUtf8(const WideChar* text, size_t size, char* out, size_t capacity, size_t& length);
bool Utf8ToUtf16(const char* text, size_t size, WideChar* out, size_t capacity, size_t& length);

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

bool PathExists(const WideString& path);    // a file or a folder
bool CreateFolder(const WideString& path);  // one level; an existing folder fails
// The size of the file at path; false when it cannot be told (missing, or no access).
bool FileSize(const WideString& path, uint64_t& size);
// When the file's attributes can be read, clears its read-only mark (Windows: attributes set to
// normal; POSIX: the owner's write permission added). False when they cannot be read.
bool ResetAttributes(const WideString& path);
bool RemoveFile(const WideString& path);
// True when the last failed call on this thread found no file or folder at its path.
bool LastErrorIsNotFound();

// An open file for preparing a settings file: opened for reading and writing, and created
// empty when missing. On Windows it is held without sharing, so that an open handle of another
// program makes it fail; on POSIX the settings-file lock below is what keeps other processes
// out.
typedef intptr_t FileHandle;
extern const FileHandle kInvalidFile;
FileHandle OpenExclusive(const WideString& path);
bool ReadFromFile(FileHandle file, void* buffer, uint32_t size, uint32_t& bytesRead);
bool WriteToFile(FileHandle file, const void* data, uint32_t size, uint32_t& bytesWritten);
bool CloseFile(FileHandle file);

// Reads a whole file. False on any failure, with the contents left empty.
bool ReadWholeFile(const WideString& path, std::string& contents);

// ---- the lock of a settings file between processes ----

// Every change of a settings file happens under this lock, so that processes (and handles
// within one process) that read, change and write the same file take turns. POSIX: flock on
// the settings file itself (the file that a symbolic link names), taken again when a save
// replaced the file while waiting. Windows: LockFileEx on "<file>.lock" beside the file. The
// system drops the lock of a process that ends. A holder is waited for at most
// kSettingsLockWaitMs.
//   Locked       lock holds the lock; give it to UnlockSettingsFile.
//   TimedOut     another holder kept it for the whole wait.
//   Unavailable  there is nothing to lock: POSIX, the file is missing or cannot be opened;
//                Windows, the lock file cannot be made (a folder that may not be written).
//                Whatever follows runs without the lock.
enum class LockResult { Locked, TimedOut, Unavailable };
const uint32_t kSettingsLockWaitMs = 5000;
LockResult LockSettingsFile(const WideString& path, FileHandle& lock);
void UnlockSettingsFile(FileHandle lock);  // kInvalidFile does nothing
// Reads the whole settings file at path that lock locks, as ReadWholeFile does: POSIX through
// the lock's own descriptor, which has read nothing yet; Windows, whose lock is another file,
// and any platform without a lock (kInvalidFile) by path. Once per lock.
bool ReadLockedFile(FileHandle lock, const WideString& path, std::string& contents);
// Whether that file holds exactly text, found by reading it in pieces that are compared as
// they come, so that the file is never held whole; it leaves the lock's descriptor where it
// was, for ReadLockedFile. False, with the error kept, when the file cannot be read.
bool LockedFileEquals(FileHandle lock, const WideString& path, const std::string& text,
                      bool& equal);

// The settings-file lock for the life of a scope.
class SettingsFileLock {
 public:
  explicit SettingsFileLock(const WideString& path) : m_result(LockSettingsFile(path, m_lock)) {}
  ~SettingsFileLock() { UnlockSettingsFile(m_lock); }
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;
  bool TimedOut() const { return m_result == LockResult::TimedOut; }
  bool ReadFile(const WideString& path, std::string& contents) const {
    return ReadLockedFile(m_lock, path, contents);
  }
  bool FileEquals(const WideString& path, const std::string& text, bool& equal) const {
    return LockedFileEquals(m_lock, path, text, equal);
  }

 private:
  FileHandle m_lock;
  LockResult m_result;
};

// ---- saving, with the settings-file lock held ----

// Replaces the contents of the file at path (the file that a symbolic link names; the link
// stays) by the given bytes. Atomic where it can be: the bytes go to "<file>.tmp" beside it,
// created exclusively with no more than the owner's access, given the file's owner, group and
// mode before any byte is written, flushed, and renamed over the file. In place where the
// atomic form cannot keep those promises or cannot be made (the folder may not be written,
// the owner cannot be kept, Windows: the file is open elsewhere without delete sharing): the
// bytes are written over the file, which is then cut to their size and flushed; a write that
// fails puts the old bytes back as far as it can.
// A file that this process may not write is refused unchanged; with makeWritable a read-only
// mark is cleared first where the process may (Windows: attributes set to normal), and stays
// cleared. A file whose metadata cannot be read fails. On failure the temporary file is gone.
bool ReplaceFileContents(const WideString& path, const std::string& contents, bool makeWritable);

// Creates a new file at path holding the bytes, with the owner and mode of the file at
// likePath where they can be kept (only the owner's access otherwise). Fails when anything,
// a symbolic link included, is at path already; the error is then "already exists".
bool CreateNewFile(const WideString& path, const std::string& bytes, const WideString& likePath);
// True when the last failed call on this thread found its path taken.
bool LastErrorIsAlreadyExists();

// Puts a new regular file holding the bytes in the place of whatever is at path: a symbolic
// link there is replaced, not followed. The new file keeps the owner and mode of a regular
// file that stood there. Atomic, through "<path>.tmp".
bool RecreateFile(const WideString& path, const std::string& bytes);

// ---- a seam for tests ----

// Every system call that the file functions above make passes one counter, so that a test can
// make any one of them fail for real: InjectFault(n) fails the nth call from now (1: the next)
// once, with an I/O error (EIO; ERROR_IO_DEVICE on Windows); 0 takes back one not yet made.
// FaultWasInjected tells whether the last one injected has been made.
void InjectFault(uint32_t nth);
bool FaultWasInjected();
// Makes the next CreateMutexObject fail once, as when the system has no handles left.
void InjectMutexFault();

}  // namespace os

#endif
