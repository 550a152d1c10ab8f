// CServiceLock, the service lock: readers that never wait for a change in progress, and changes
// one at a time.
#ifndef CONFIGFILEPLUGIN_SERVICELOCK_H
#define CONFIGFILEPLUGIN_SERVICELOCK_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "win32/MutexLock.h"

namespace cfp {

// Changes take the recursive system mutex (CMutexLock) for their whole run, file work included,
// so that they take turns and a change may read and change again from inside itself, as a log
// service that calls back does. Readers do not wait for them: a change builds its result
// aside, and only while it puts that result in place (Publish) are readers kept out. Readers
// count themselves, each thread in one of several counters on cache lines of their own, so that
// readers on many threads never touch each other's memory; a publishing change raises a flag
// and waits until every counter is zero, and a reader that meets the flag steps back until it
// falls. A thread that holds the lock for reading must not take it again, for reading or
// changing, before it releases it: a change may be waiting to publish.
class CServiceLock {
 public:
  CServiceLock();
  CServiceLock(const CServiceLock&) = delete;
  CServiceLock& operator=(const CServiceLock&) = delete;

  // The counter to give back to UnlockShared; null, without counting, for the thread that
  // holds the lock for changing, whose reads meet no other change.
  std::atomic<uint32_t>* LockShared();
  void UnlockShared(std::atomic<uint32_t>* readers);
  void Lock();
  void Unlock();
  // With the lock held for changing: keeps readers out until EndPublish. What runs in between
  // must be short and must not fail.
  void BeginPublish();
  void EndPublish();
  // False when the system could not make the writers' mutex: the lock would then guard nothing.
  bool IsCreated() const { return m_writers.IsCreated(); }

 private:
  static const size_t kReaderSlots = 16;
  struct alignas(64) ReaderSlot {
    std::atomic<uint32_t> readers{0};
  };

  // Clears what a changing thread that ended while holding the mutex left; called with the
  // mutex held by another thread.
  void RecoverFromEndedWriter();

  ReaderSlot m_slots[kReaderSlots];
  CMutexLock m_writers;
  std::atomic<bool> m_bPublishing;
  // The changing thread's: how often it took the lock, and the lock it changed under before.
  uint32_t m_depth;
  const CServiceLock* m_pOuterWriting;
};

// How an operation takes the service lock.
enum class Access { Read, Write };

// Takes the service lock for its scope.
class CServiceLockGuard {
 public:
  CServiceLockGuard(CServiceLock& lock, Access access);
  ~CServiceLockGuard();
  CServiceLockGuard(const CServiceLockGuard&) = delete;
  CServiceLockGuard& operator=(const CServiceLockGuard&) = delete;

 private:
  CServiceLock& m_lock;
  const Access m_access;
  std::atomic<uint32_t>* m_pReaders;
};

// Keeps readers out for its scope, inside a change.
class CPublishGuard {
 public:
  explicit CPublishGuard(CServiceLock& lock) : m_lock(lock) { m_lock.BeginPublish(); }
  ~CPublishGuard() { m_lock.EndPublish(); }
  CPublishGuard(const CPublishGuard&) = delete;
  CPublishGuard& operator=(const CPublishGuard&) = delete;

 private:
  CServiceLock& m_lock;
};

}  // namespace cfp

#endif
