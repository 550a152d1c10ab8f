// CServiceLock: counted readers, changes on the recursive system mutex (CMutexLock).
#include "win32/ServiceLock.h"

#include <thread>

namespace cfp {

namespace {

// The lock that this thread holds for changing, if any. It ends with its thread, so a thread
// that ended while changing is never taken for a later one.
thread_local const CServiceLock* t_pWriting = nullptr;

// Threads get reader slots in turn, so that up to kReaderSlots readers share no counter. The
// slot is taken at the thread's first read: a thread variable that needs no initialiser is
// reached without a call that checks for one on every read.
std::atomic<size_t> g_nextSlot{0};
constexpr size_t kNoSlot = ~size_t(0);
thread_local size_t t_slot = kNoSlot;

size_t ThisThreadsSlot() {
  if (t_slot == kNoSlot) t_slot = g_nextSlot.fetch_add(1, std::memory_order_relaxed);
  return t_slot;
}

}  // namespace

CServiceLock::CServiceLock() : m_bPublishing(false), m_depth(0), m_pOuterWriting(nullptr) {
  m_writers.Create();
}

std::atomic<uint32_t>* CServiceLock::LockShared() {
  if (t_pWriting == this) return nullptr;
  std::atomic<uint32_t>& readers = m_slots[ThisThreadsSlot() % kReaderSlots].readers;
  for (;;) {
    // The count goes up before the flag is read, and a publisher raises the flag before it
    // reads the counts (both sequentially consistent): one of the two always sees the other.
    readers.fetch_add(1, std::memory_order_seq_cst);
    if (!m_bPublishing.load(std::memory_order_seq_cst)) return &readers;
    readers.fetch_sub(1, std::memory_order_release);
    while (m_bPublishing.load(std::memory_order_acquire)) std::this_thread::yield();
  }
}

void CServiceLock::UnlockShared(std::atomic<uint32_t>* readers) {
  if (readers != nullptr) readers->fetch_sub(1, std::memory_order_release);
}

void CServiceLock::Lock() {
  m_writers.Lock();
  if (t_pWriting != this) RecoverFromEndedWriter();
  if (m_depth++ > 0) return;
  m_pOuterWriting = t_pWriting;
  t_pWriting = this;
}

void CServiceLock::Unlock() {
  if (--m_depth == 0) t_pWriting = m_pOuterWriting;
  m_writers.Unlock();
}

void CServiceLock::BeginPublish() {
  m_bPublishing.store(true, std::memory_order_seq_cst);
  for (ReaderSlot& slot : m_slots) {
    while (slot.readers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  }
}

void CServiceLock::EndPublish() { m_bPublishing.store(false, std::memory_order_seq_cst); }

// A live changing thread holds the mutex for as long as it changes, so another thread that
// gets the mutex while a change is counted got it from a thread that ended.
void CServiceLock::RecoverFromEndedWriter() {
  if (m_depth == 0) return;
  m_depth = 0;
  m_bPublishing.store(false, std::memory_order_seq_cst);
}

CServiceLockGuard::CServiceLockGuard(CServiceLock& lock, Access access)
    : m_lock(lock), m_access(access), m_pReaders(nullptr) {
  if (access == Access::Read) {
    m_pReaders = m_lock.LockShared();
  } else {
    m_lock.Lock();
  }
}

CServiceLockGuard::~CServiceLockGuard() {
  if (m_access == Access::Read) {
    m_lock.UnlockShared(m_pReaders);
  } else {
    m_lock.Unlock();
  }
}

}  // namespace cfp
