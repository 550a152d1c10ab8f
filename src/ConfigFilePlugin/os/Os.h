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

// Changes of a settings file take turns under this lock; loads need none, since every save that
// replaces a file does so whole. The lock is the file "<file>.lock" beside the settings file (the
// file that a symbolic link names): a regular file, never a link, owned by the settings file's
// owner, that only those who may write the settings file may open, so that a process that may
// only read the settings file can never hold it. With makeLockFile a missing one is made, with
// the settings file's owner and group. POSIX: flock on it, and a read lock (an open file
// description lock) on the settings file, which conflicts only with the form below. Where no such
// lock file stands or can be made, the lock is taken on the settings file itself, opened for
// writing (POSIX: a write lock, Windows: LockFileEx on a byte past any size, on a handle that
// shares delete), and the holder checks that it holds the file now at the path; only that form
// can be delayed by a reader of the file. The system drops the lock of a process that ends. A
// holder is waited for at most kSettingsLockWaitMs, and every failing call ends the wait.
//   Locked    lock holds the lock; give it to UnlockSettingsFile.
//   TimedOut  another holder kept it for the whole wait.
//   Failed    it cannot be taken: the file and its lock file cannot be opened, or a call failed;
//             the error is kept.
enum class LockResult { Locked, TimedOut, Failed };
const uint32_t kSettingsLockWaitMs = 5000;
struct FileLock {
  FileHandle lockFile;      // "<file>.lock"; kInvalidFile in the form on the settings file
  FileHandle settingsFile;  // the settings file; kInvalidFile while it is missing (POSIX only)
};
LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock);
void UnlockSettingsFile(FileLock& lock);  // a lock not held does nothing
// Reads the whole settings file at path that lock locks, as ReadWholeFile does: POSIX through
// the lock's own descriptor of it, which has read nothing yet; Windows by path. Once per lock.
bool ReadLockedFile(const FileLock& lock, const WideString& path, std::string& contents);
// Whether that file holds exactly text, found by reading it in pieces that are compared as
// they come, so that the file is never held whole; it leaves the lock's descriptor where it
// was, for ReadLockedFile. False, with the error kept, when the file cannot be read.
bool LockedFileEquals(const FileLock& lock, const WideString& path, const std::string& text,
                      bool& equal);

// The settings-file lock for the life of a scope.
class SettingsFileLock {
 public:
  SettingsFileLock(const WideString& path, bool makeLockFile)
      : m_result(LockSettingsFile(path, makeLockFile, m_lock)) {}
  ~SettingsFileLock() { UnlockSettingsFile(m_lock); }
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;
  bool Held() const { return m_result == LockResult::Locked; }
  bool TimedOut() const { return m_result == LockResult::TimedOut; }
  bool ReadFile(const WideString& path, std::string& contents) const {
    return ReadLockedFile(m_lock, path, contents);
  }
  bool FileEquals(const WideString& path, const std::string& text, bool& equal) const {
    return LockedFileEquals(m_lock, path, text, equal);
  }

 private:
  FileLock m_lock;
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

// ---- the identity of a file ----

// What tells one state of a file from another without reading it: the file itself (POSIX:
// device and inode; Windows: volume serial number and file index), its size, and the times of
// its last write and last change (POSIX: nanoseconds, Windows: 100-nanosecond units). Settled
// when both times are older than the moment the identity was taken by more than the
// granularity of the clock that stamps them: a later write then gives the file other times.
// An unsettled identity may be that of a file that is written again within the same tick of
// that clock, and so tells nothing about its bytes.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t written = 0;
  int64_t changed = 0;
  bool settled = false;
};
// The identity of the file at path (the file that a symbolic link names). False, with the
// error kept, when it cannot be told.
bool IdentifyFile(const WideString& path, FileIdentity& identity);

}  // namespace os

#endif
