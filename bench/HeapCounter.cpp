/*
 * Replaces the global operator new and delete so that their blocks pass through shared atomic
 * counters: Counted adds a block's usable size and raises the peak, Free subtracts that size
 * again, and the heap functions read the totals.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void* Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const size_t live = g_liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                      malloc_usable_size(p);
  size_t peak = g_peakBytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread has stored live or another
  // has stored at least as much.
  while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

// operator new must give a non-null pointer even for size 0, while malloc(0) may return null,
// which Counted would turn into bad_alloc.
void* Allocate(size_t size) { return Counted(std::malloc(size == 0 ? 1 : size)); }

// aligned_alloc takes a size that is a multiple of the alignment.
void* AllocateAligned(size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment);
  // Rounds up: 100 bytes aligned to 64 become 163 / 64 * 64 = 128.
  return Counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}

void Free(void* p) {
  if (p == nullptr) return;
  // The size must be read before free, after which p is no longer valid.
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

// libstdc++ routes the array and nothrow forms through these; the aligned ones serve types
// aligned beyond what malloc gives (the service's reader counters).
void* operator new(size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void* operator new(size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Free(p); }
