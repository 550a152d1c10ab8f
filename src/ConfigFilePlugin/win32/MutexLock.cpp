// CMutexLock and CAutoLock over the OS layer's recursive mutex.
#include "win32/MutexLock.h"

namespace cfp {

// Wraps a system mutex that exists only once Create has succeeded; before that, Lock and Unlock
// return a status and touch nothing, which CAutoLock ignores.
CMutexLock::CMutexLock() : m_hMutex(nullptr), m_bCreated(false) {}

CMutexLock::~CMutexLock() {
  if (m_bCreated) os::CloseMutex(m_hMutex);
}

int32_t CMutexLock::Create() {
  if (m_bCreated) return kLockAlreadyCreated;
  os::MutexHandle mutex = os::CreateMutexObject();
  // Nothing is stored on failure, so a later Create may try again.
  if (mutex == nullptr) return kLockCreateFailed;
  m_hMutex = mutex;
  m_bCreated = true;
  return kLockOk;
}

int32_t CMutexLock::Lock() {
  if (!m_bCreated) return kLockNotCreated;
  os::LockMutex(m_hMutex);
  return kLockOk;
}

int32_t CMutexLock::Unlock() {
  if (!m_bCreated) return kLockNotCreated;
  os::UnlockMutex(m_hMutex);
  return kLockOk;
}

CAutoLock::CAutoLock(CMutexLock* pLock) : m_pLock(pLock), m_bLocked(false) {
  m_pLock->Lock();
  // Set whatever Lock returned: while there is still no mutex, the destructor's Unlock just
  // returns kLockNotCreated.
  m_bLocked = true;
}

CAutoLock::~CAutoLock() {
  if (m_pLock != nullptr && m_bLocked) {
    m_pLock->Unlock();
    m_bLocked = false;
    m_pLock = nullptr;
  }
}

}  // namespace cfp
