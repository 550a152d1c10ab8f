#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const size_t live = g_liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                      malloc_usable_size(p);
  size_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  g_liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

namespace heap {

uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
size_t LiveBytes() { return g_liveBytes.load(std::memory_order_relaxed); }
size_t PeakBytes() { return g_peakBytes.load(std::memory_order_relaxed); }
void ResetPeak() { g_peakBytes.store(LiveBytes(), std::memory_order_relaxed); }

}  // namespace heap

// libstdc++ routes the array and nothrow forms through these.
void* operator new(size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
