// How a settings file is saved, the same on every platform: atomically through a temporary
// file where that keeps everything the file had, in place where it cannot, and a missing file
// made whole before it appears. The platform files provide the steps (SaveSteps.h).
#include <string>

#include "os/Os.h"
#include "os/SaveSteps.h"

namespace cfp::os {

namespace {

const WideChar kTemporarySuffix[] = {'.', 't', 'm', 'p', 0};

// Removes a file made beside the settings file on a failure path, keeping the error that
// caused the failure.
void RemoveKeepingError(const FileLock& lock, const WideString& suffix) {
  const uint32_t error = LastError();
  RemoveBeside(lock, suffix);
  RestoreLastError(error);
}

void RemoveTemporary(const FileLock& lock) { RemoveKeepingError(lock, kTemporarySuffix); }

// Reads the facts of the locked file, failing as for access denied when it is one that this
// process may not write.
bool ReadFactsOfWritable(const FileLock& lock, LockedFileFacts& facts) {
  return ReadFacts(lock, facts) && (!facts.exists || facts.mayWrite || FailAccessDenied());
}

// Opens "<file>.tmp". One that stands already was left by a process that ended during a save;
// the settings-file lock makes the name ours, so it is removed and made again.
StepResult CreateTemporary(const FileLock& lock, bool likeFile, FileHandle& file) {
  StepResult result = CreateBeside(lock, kTemporarySuffix, likeFile, file);
  if (result == StepResult::Failed && LastErrorIsAlreadyExists()) {
    if (!RemoveBeside(lock, kTemporarySuffix)) return StepResult::Failed;
    result = CreateBeside(lock, kTemporarySuffix, likeFile, file);
  }
  // A file whose metadata could not be kept is not used.
  if (result == StepResult::NotAtomic && file != kInvalidFile) {
    CloseFile(file);
    file = kInvalidFile;
    RemoveTemporary(lock);
  }
  return result;
}

// The bytes under the temporary name, then renamed over the file (or, for a missing file,
// linked into place), then the folder flushed: the new contents are in place before it, and
// its outcome does not change what the file holds.
StepResult ReplaceAtomically(FileLock& lock, const std::string& bytes, bool exists, bool likeFile) {
  FileHandle file = kInvalidFile;
  const StepResult created = CreateTemporary(lock, likeFile, file);
  if (created != StepResult::Done) return created;
  if (!WriteNewFile(lock, file, bytes, likeFile)) {
    CloseFile(file);
    RemoveTemporary(lock);
    return StepResult::Failed;
  }
  // While the file is still this save's alone, so that no write of anyone else can come before.
  const int64_t written = BackdateLastWrite(file);
  const StepResult moved = exists ? RenameOver(lock, kTemporarySuffix, file)
                           : LinkIntoPlace(lock, kTemporarySuffix, file) ? StepResult::Done
                                                                         : StepResult::Failed;
  if (moved != StepResult::Done) {
    RemoveTemporary(lock);
    return moved;
  }
  lock.savedWriteTime = written;
  FlushFolder(lock);
  return StepResult::Done;
}

// Whether a save ended with the file saved; one that found no atomic form where there is no
// other fails as for a file that may not be written.
bool Saved(StepResult result) {
  return result == StepResult::Done || (result == StepResult::NotAtomic && FailAccessDenied());
}

// Writes over the file itself; on failure the old bytes go back as far as they can.
bool WriteInPlace(FileLock& lock, const std::string& bytes) {
  const FileHandle file = OpenForWriting(lock);
  if (file == kInvalidFile) return false;
  std::string old;
  const bool ok = ReadFromStart(file, old) && WriteFromStart(file, bytes);
  if (ok) lock.savedWriteTime = BackdateLastWrite(file);
  if (!ok && !old.empty()) {
    const uint32_t error = LastError();
    WriteFromStart(file, old);
    RestoreLastError(error);
  }
  // The bytes are flushed: closing cannot change what the file holds.
  CloseFile(file);
  return ok;
}

}  // namespace

bool ReplaceFileContents(FileLock& lock, const std::string& contents, bool makeWritable) {
  lock.savedWriteTime = 0;
  LockedFileFacts facts;
  if (!ReadFacts(lock, facts)) return false;
  if (!facts.exists) return Saved(ReplaceAtomically(lock, contents, false, false));
  if (makeWritable && facts.readOnly) {
    // Only the owner (or root) may do this; for anybody else the file stays read-only.
    if (!MakeWritable(lock)) return FailAccessDenied();
    if (!ReadFacts(lock, facts)) return false;
  }
  if (!facts.mayWrite) return FailAccessDenied();
  if (facts.oneName) {
    const StepResult result = ReplaceAtomically(lock, contents, true, true);
    if (result != StepResult::NotAtomic) return result == StepResult::Done;
  }
  return WriteInPlace(lock, contents);
}

bool ReplaceFileContents(const WideString& path, const std::string& contents, bool makeWritable) {
  SettingsFileLock lock(path, false);
  return lock.Held() && ReplaceFileContents(lock.Get(), contents, makeWritable);
}

bool RecreateFile(FileLock& lock, const std::string& bytes) {
  lock.savedWriteTime = 0;
  LockedFileFacts facts;
  if (!ReadFactsOfWritable(lock, facts)) return false;
  StepResult result = ReplaceAtomically(lock, bytes, facts.exists, facts.exists);
  // The old file's owner cannot be kept: the new file is this process's, like one it creates.
  if (result == StepResult::NotAtomic && facts.exists)
    result = ReplaceAtomically(lock, bytes, true, false);
  return Saved(result);
}

bool KeepCopy(const FileLock& lock, const WideString& suffix, const std::string& bytes) {
  // Nothing is made beside a file that this process may not write.
  LockedFileFacts facts;
  if (!ReadFactsOfWritable(lock, facts)) return false;
  FileHandle file = kInvalidFile;
  // A copy whose metadata cannot be kept keeps only the owner's access.
  if (CreateBeside(lock, suffix, true, file) == StepResult::Failed) return false;
  if (!WriteNewFile(lock, file, bytes, true)) {
    CloseFile(file);
    RemoveKeepingError(lock, suffix);
    return false;
  }
  CloseFile(file);
  FlushFolder(lock);
  return true;
}

bool IdentifyLockedFile(const FileLock& lock, FileIdentity& identity) {
  if (!IdentifyByClock(lock, identity)) return false;
  // Every write after the lock's own save gives the file a later time than the one it set.
  if (lock.savedWriteTime != 0 && identity.written == lock.savedWriteTime) identity.settled = true;
  return true;
}

}  // namespace cfp::os
