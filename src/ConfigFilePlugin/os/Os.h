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

namespace cfp::os {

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

bool CreateFolder(const WideString& path);  // one level; an existing folder fails
// The size of the file at path; false when it cannot be told (missing, or no access).
bool FileSize(const WideString& path, uint64_t& size);
bool RemoveFile(const WideString& path);
// True when the last failed call on this thread found no file or folder at its path.
bool LastErrorIsNotFound();

// An open file of the functions below.
typedef intptr_t FileHandle;
extern const FileHandle kInvalidFile;
bool CloseFile(FileHandle file);

// ---- settings files ----

// The largest settings file that is read: a larger one is refused before a byte is read.
const uint64_t kMaxSettingsFileBytes = 64u << 20;

// Reads a whole file: a regular file of at most kMaxSettingsFileBytes, opened without waiting
// (a FIFO or device is refused, not read). False on any failure, with the contents left empty.
// POSIX: symbolic links on the way are followed as the system would, except that a process
// running as root follows only a link that root or its own user owns, in a folder that they
// own (the rule of sudoedit), and refuses the others as a file it may not open.
bool ReadWholeFile(const WideString& path, std::string& contents);

// ---- the lock of a settings file between processes ----

// Every change of a settings file resolves its path once, when it takes this lock, to an open
// folder and an open file (links followed as ReadWholeFile does); the reload, the kept copy and
// the save then go through them, so that a link or folder swapped meanwhile cannot redirect
// anything. A link that leads nowhere is never followed to make a file: the lock fails then.
//
// Changes of a settings file take turns under this lock; loads need none, since every save that
// replaces a file does so whole. The lock is the file "<file>.lock" beside the settings file (the
// file that a symbolic link names): a regular file, never a link, that only those who may write
// the settings file may open, so that a process that may only read the settings file can never
// hold it. POSIX: owned by the settings file's owner, and made, with makeLockFile, with its
// owner and group; Windows: made with an access list of its own from the settings file's, and
// owned by one whom that list lets in. One that lets in others is used by no one until those
// who may change it bring it to that. POSIX: flock on it, and a read lock (an open file
// description lock) on the settings file, which conflicts only with the form below. Where no such
// lock file stands or can be made, the lock is taken on the settings file itself, opened for
// writing (POSIX: a write lock, Windows: LockFileEx on a byte past any size, on a handle that
// shares delete), and the holder checks that it holds the file now at the path; only that form
// can be delayed by a reader of the file. A missing settings file is locked by its lock file
// alone, or by nothing where there is none. The system drops the lock of a process that ends. A
// holder is waited for at most kSettingsLockWaitMs, and every failing call ends the wait.
//   Locked    lock holds the lock; give it to UnlockSettingsFile.
//   TimedOut  another holder kept it for the whole wait.
//   Failed    it cannot be taken: the path leads to no regular file or place for one, or a call
//             failed; the error is kept.
enum class LockResult { Locked, TimedOut, Failed };
const uint32_t kSettingsLockWaitMs = 5000;
struct FileLock {
  FileHandle lockFile = kInvalidFile;      // "<file>.lock"; kInvalidFile in the other form
  FileHandle settingsFile = kInvalidFile;  // the settings file; kInvalidFile while it is missing
  FileHandle folder = kInvalidFile;        // POSIX: the folder that holds it
  WideString name;                         // POSIX: its name in folder; Windows: its whole path
  int64_t savedWriteTime = 0;              // the last write time its last save gave the file
};
LockResult LockSettingsFile(const WideString& path, bool makeLockFile, FileLock& lock);
void UnlockSettingsFile(FileLock& lock);  // a lock not held does nothing
// Reads the whole settings file that lock holds, from its start, as ReadWholeFile does: POSIX
// through the lock's own descriptor of it; Windows by its resolved path.
bool ReadLockedFile(const FileLock& lock, std::string& contents);
// Whether that file holds exactly text, found by reading it in pieces that are compared as
// they come, so that the file is never held whole. False, with the error kept, when the file
// cannot be read.
bool LockedFileEquals(const FileLock& lock, const std::string& text, bool& equal);
// The size of that file: 0 while it is missing.
bool LockedFileSize(const FileLock& lock, uint64_t& size);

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
  FileLock& Get() { return m_lock; }
  const FileLock& Get() const { return m_lock; }

 private:
  FileLock m_lock;
  LockResult m_result;
};

// ---- saving, with the settings-file lock held ----

// Replaces the contents of the settings file that lock holds (the file that a symbolic link
// names; the link stays) by the given bytes. Atomic where it can be: the bytes go to
// "<file>.tmp" beside it, created exclusively with no more than the owner's access, given the
// file's owner, group, mode (POSIX: and its ACL and extended attributes) before any byte is
// written, flushed, and renamed over the file. In place where the atomic form cannot keep those
// promises or cannot be made (the folder may not be written, the metadata cannot be kept, the
// file has more than one name, the rename is refused as for a mounted file, Windows: the file
// is open elsewhere without delete sharing): the bytes are written over the file, which is then
// cut to their size and flushed; a write that fails puts the old bytes back as far as it can.
// A missing file is made whole under a temporary name and linked into place without replacing
// anything. A file that this process may not write is refused unchanged; with makeWritable a
// read-only mark is cleared first where the process may (Windows: attributes set to normal),
// and stays cleared. On failure the temporary file is gone. Afterwards lock holds the new file.
bool ReplaceFileContents(FileLock& lock, const std::string& contents, bool makeWritable);
// The same for a file that no settings-file lock is held for: it takes the lock, making no lock
// file, for the save.
bool ReplaceFileContents(const WideString& path, const std::string& contents, bool makeWritable);

// Puts a new file holding the bytes in the place of the settings file that lock holds, or makes
// it where it is missing: atomic, with the old file's metadata where it can be kept, and this
// process's own otherwise. A file that this process may not write is refused unchanged.
bool RecreateFile(FileLock& lock, const std::string& bytes);

// Makes a new file beside the settings file that lock holds, named its name followed by
// suffix, holding the bytes, with the settings file's owner, mode, ACL and extended attributes
// where they can be kept (only the owner's access otherwise). Fails when anything, a symbolic
// link included, has that name already (the error is then "already exists"), and for a file that
// this process may not write.
bool KeepCopy(const FileLock& lock, const WideString& suffix, const std::string& bytes);
// True when the last failed call on this thread found its path taken.
bool LastErrorIsAlreadyExists();

// ---- a seam for tests ----

// Every system call that the file functions above make passes one counter, so that a test can
// make any one of them fail for real: InjectFault(n, fault) fails the nth call from now (1: the
// next) once, with the platform's error code for that fault; 0 takes back one not yet made.
// FaultWasInjected tells whether the last one injected has been made.
enum class Fault {
  Io,           // EIO; ERROR_IO_DEVICE
  Interrupted,  // EINTR; ERROR_OPERATION_ABORTED
  WouldBlock,   // EAGAIN; ERROR_LOCK_VIOLATION
  Busy,         // EBUSY; ERROR_BUSY
  Stale,        // ESTALE; ERROR_UNEXP_NET_ERR
  NoSpace,      // ENOSPC; ERROR_DISK_FULL
  Sharing,      // ETXTBSY; ERROR_SHARING_VIOLATION
};
void InjectFault(uint32_t nth, Fault fault = Fault::Io);
bool FaultWasInjected();
// Makes the next CreateMutexObject fail once, as when the system has no handles left.
void InjectMutexFault();

// ---- the identity of a file ----

// What tells one state of a file from another without reading it: the file itself (POSIX:
// device and inode; Windows: volume serial number and file index), its size, and the times of
// its last write and last change (POSIX: nanoseconds, Windows: 100-nanosecond units). Settled
// when both times are older than the moment the identity was taken by more than the
// granularity of the clock that stamps them: a later write then gives the file other times.
// Settled too when its last write time is the one that the lock's own save gave the file, a
// unit before the time of that save's writes: every write after it gives the file a later one.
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
// The identity of the settings file that lock holds (after a save, the file it put in place).
// False, with the error kept, when it cannot be told; "not found" while the file is missing.
bool IdentifyLockedFile(const FileLock& lock, FileIdentity& identity);

}  // namespace cfp::os

#endif
