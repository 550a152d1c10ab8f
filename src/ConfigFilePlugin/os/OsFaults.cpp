// One injected failure at a time: a countdown of the system calls still to let through.
#include "os/OsFaults.h"

#include <atomic>

#include "os/Os.h"

namespace cfp::os {

namespace {

std::atomic<uint32_t> g_callsUntilFault{0};
std::atomic<bool> g_faultInjected{false};
std::atomic<bool> g_mutexFault{false};
std::atomic<Fault> g_fault{Fault::Io};

}  // namespace

void InjectFault(uint32_t nth, Fault fault) {
  g_fault = fault;
  g_callsUntilFault = nth;
  if (nth != 0) g_faultInjected = false;
}

bool FaultWasInjected() { return g_faultInjected; }

void InjectMutexFault() { g_mutexFault = true; }

bool TakeInjectedMutexFault() { return g_mutexFault.exchange(false); }

bool TakeInjectedFault(Fault& fault) {
  uint32_t left = g_callsUntilFault.load(std::memory_order_relaxed);
  while (left != 0 && !g_callsUntilFault.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  fault = g_fault;
  g_faultInjected = true;
  return true;
}

}  // namespace cfp::os
