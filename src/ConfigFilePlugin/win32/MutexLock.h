// CMutexLock: an unnamed recursive system mutex, and its scope guard CAutoLock.
#ifndef CONFIGFILEPLUGIN_MUTEXLOCK_H
#define CONFIGFILEPLUGIN_MUTEXLOCK_H

#include <cstdint>

#include "os/Os.h"

namespace cfp {

// Status codes of CMutexLock.
enum : int32_t {
  kLockOk = 0,
  kLockAlreadyCreated = -1,
  kLockNotCreated = -2,
  kLockCreateFailed = -3,
};

// The thread that holds the lock may take it again without blocking and releases it as often;
// a lock left by a thread that ended while holding it goes to the next waiter.
class CMutexLock {
 public:
  CMutexLock();
  ~CMutexLock();
  CMutexLock(const CMutexLock&) = delete;
  CMutexLock& operator=(const CMutexLock&) = delete;

  int32_t Create();  // kLockAlreadyCreated keeps the first mutex
  int32_t Lock();    // waits without time-out; kLockNotCreated without waiting
  int32_t Unlock();
  bool IsCreated() const { return m_bCreated; }

 private:
  os::MutexHandle m_hMutex;
  bool m_bCreated;
};

// Takes the lock for its scope, whatever Lock reports.
class CAutoLock {
 public:
  explicit CAutoLock(CMutexLock* pLock);
  ~CAutoLock();
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CMutexLock* m_pLock;
  bool m_bLocked;
};

}  // namespace cfp

#endif
