// The settings-file lock as the service takes it: once per file and thread.
#ifndef CONFIGFILEPLUGIN_HELDFILELOCK_H
#define CONFIGFILEPLUGIN_HELDFILELOCK_H

#include <optional>

#include "WideChar.h"
#include "os/Os.h"

namespace cfp {

// The lock between processes of the settings file at a path, for a scope. A call made on the
// same thread from inside that scope (a log service that calls back into the service while a
// change holds the lock) uses the lock already held instead of waiting for itself.
class CHeldFileLock {
 public:
  CHeldFileLock(const WideString& path, bool makeLockFile);
  ~CHeldFileLock();
  CHeldFileLock(const CHeldFileLock&) = delete;
  CHeldFileLock& operator=(const CHeldFileLock&) = delete;

  os::FileLock& Lock() const { return m_pLock->Get(); }
  bool Held() const { return m_pLock->Held(); }
  bool TimedOut() const { return m_pLock->TimedOut(); }

 private:
  const WideString m_path;
  const CHeldFileLock* m_pOuter;  // the scope this one was opened in, on this thread
  std::optional<os::SettingsFileLock> m_own;
  os::SettingsFileLock* m_pLock;
};

}  // namespace cfp

#endif
