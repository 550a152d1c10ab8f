// The service lock: any number of readers at once, or one writer.
#ifndef CONFIGFILEPLUGIN_SERVICELOCK_H
#define CONFIGFILEPLUGIN_SERVICELOCK_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "win32/MutexLock.h"

// Writers take the recursive system mutex (CMutexLock), so that a writer may write and read
// again from inside its own operation, as a log service that calls back does. Readers only
// count themselves, each thread in one of several counters on cache lines of their own, so
// that readers on many threads never touch each other's memory; a writer raises a flag and
// waits until every counter is zero. A reader that meets the flag steps back and waits on the
// mutex. A thread that holds the lock for reading must not take it again, for reading or
// writing, before it releases it: a writer may be waiting for it.
class CServiceLock {
 public:
  CServiceLock();
  CServiceLock(const CServiceLock&) = delete;
  CServiceLock& operator=(const CServiceLock&) = delete;

  // The counter to give back to UnlockShared; null, without counting, for the thread that
  // holds the lock for writing, whose reads are already alone.
  std::atomic<uint32_t>* LockShared();
  void UnlockShared(std::atomic<uint32_t>* readers);
  void Lock();
  void Unlock();
  // False when the system could not make the writers' mutex: the lock would then guard nothing.
  bool IsCreated() const { return m_bCreated; }

 private:
  static const size_t kReaderSlots = 16;
  struct alignas(64) ReaderSlot {
    std::atomic<uint32_t> readers{0};
  };

  // Clears what a writer that ended while holding the mutex left; called with the mutex held
  // by another thread than the writer.
  void RecoverFromEndedWriter();

  ReaderSlot m_slots[kReaderSlots];
  CMutexLock m_writers;
  std::atomic<bool> m_bWriting;
  // The writer's: how often it took the lock, and the lock it wrote under before, if any.
  uint32_t m_depth;
  const CServiceLock* m_pOuterWriting;
  bool m_bCreated;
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

#endif
