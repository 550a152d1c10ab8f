// The settings-file locks that this thread holds, innermost first.
#include "win32/HeldFileLock.h"

namespace cfp {

namespace {

// Chains the scopes open on each thread, so that an inner one borrows the lock held further out
// for an equal path.
thread_local const CHeldFileLock* t_pInnermost = nullptr;

}  // namespace

CHeldFileLock::CHeldFileLock(const WideString& path, bool makeLockFile)
    : m_path(path), m_pOuter(t_pInnermost), m_pLock(nullptr) {
  for (const CHeldFileLock* held = m_pOuter; held != nullptr; held = held->m_pOuter) {
    // A scope that did not get its lock lends nothing; the inner one then makes its own attempt.
    if (held->m_path == path && held->Held()) {
      m_pLock = held->m_pLock;
      break;
    }
  }
  if (m_pLock == nullptr) m_pLock = &m_own.emplace(path, makeLockFile);
  t_pInnermost = this;
}

CHeldFileLock::~CHeldFileLock() { t_pInnermost = m_pOuter; }

}  // namespace cfp
