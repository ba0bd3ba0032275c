// Replaces the global allocation functions with counting ones. Kept apart
// from the tests so the compiler never inlines them into test code.
#include "tests/chart/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace trimscribe::testing {

long AllocationCount() {
  return allocations.load();
}

}  // namespace trimscribe::testing
