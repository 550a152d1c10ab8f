// The steps that saving a settings file is made of, which each platform file provides over its
// own calls. SaveFlow.cpp puts them in order and decides the retries and fallbacks, once for
// both platforms. Every step works on the file that a settings-file lock holds, never on a path
// looked up again.
#ifndef CONFIGFILEPLUGIN_SAVESTEPS_H
#define CONFIGFILEPLUGIN_SAVESTEPS_H

#include <string>

#include "os/Os.h"

namespace cfp::os {

enum class StepResult {
  Done,
  Failed,     // the error is kept
  NotAtomic,  // the atomic form cannot be made or cannot keep its promises here
};

// What a save must know of the locked file.
struct LockedFileFacts {
  bool exists;    // false: the file is missing
  bool mayWrite;  // by this process's effective ids; a file without any write permission (or
                  // with a read-only mark) counts as read-only for root too
  bool readOnly;  // POSIX: no write permission for its owner; Windows: its read-only mark
  bool oneName;   // no other hard link to it
};
// Fails for a file that is not a regular one.
bool ReadFacts(const FileLock& lock, LockedFileFacts& facts);
// Gives the owner write permission (Windows: sets the attributes to normal).
bool MakeWritable(FileLock& lock);

// Opens a new file beside the locked one, named its name and suffix, exclusively and never
// through a link, for reading and writing, with only the owner's access. With likeFile it gets
// the locked file's owner, group, mode, ACL and extended attributes before a byte is written;
// NotAtomic, with file still open and still with only the owner's access, when they cannot be
// kept. NotAtomic also when the folder may not be written, with nothing made; a failure leaves
// nothing either.
StepResult CreateBeside(const FileLock& lock, const WideString& suffix, bool likeFile,
                        FileHandle& file);
// Removes the file beside the locked one that suffix names; a missing one counts as removed.
bool RemoveBeside(const FileLock& lock, const WideString& suffix);
// Writes the bytes to a file made by CreateBeside and flushes them to the disk; Windows: with
// likeFile it then takes the locked file's attributes.
bool WriteNewFile(const FileLock& lock, FileHandle file, const std::string& bytes, bool likeFile);
// Renames the file beside the locked one that suffix names over the locked file. The step takes
// file, the open new file: on success it is the file that lock holds from then on, with the
// lock's hold on it; otherwise it is closed. NotAtomic when the rename is refused for a file that
// cannot be renamed over (a mount of one file, another device; Windows: open elsewhere without
// delete sharing).
StepResult RenameOver(FileLock& lock, const WideString& suffix, FileHandle file);
// The same for a locked file that is missing: the new file is linked into place without
// replacing anything that has come there meanwhile; its temporary name is gone afterwards.
bool LinkIntoPlace(FileLock& lock, const WideString& suffix, FileHandle file);
// Makes a rename in the locked file's folder durable where the file system supports it.
void FlushFolder(const FileLock& lock);

// Moves the last write time of a file that this save has just written one unit of the file
// times back, before the time its writes gave it, so that any later write gives the file
// another time, even within the same tick of the clock that stamps them. Gives the time asked
// for; 0 when it cannot be set, which only costs the next change a comparison of the bytes.
int64_t BackdateLastWrite(FileHandle file);

// The identity of the settings file that lock holds, settled by the clock alone (see
// FileIdentity): IdentifyLockedFile adds what the lock's own save tells.
bool IdentifyByClock(const FileLock& lock, FileIdentity& identity);

// Opens the locked file itself for writing in place: the very file that the lock holds.
FileHandle OpenForWriting(const FileLock& lock);
// Reads the whole of an open file from its start.
bool ReadFromStart(FileHandle file, std::string& contents);
// Writes the bytes over an open file from its start, cuts it to their size and flushes it.
bool WriteFromStart(FileHandle file, const std::string& bytes);

// Fails with the platform's "access denied" as the error.
bool FailAccessDenied();
// Puts back an error that LastError() returned, after a call on a failure path.
void RestoreLastError(uint32_t error);

}  // namespace cfp::os

#endif
