/*
 * Puts a counter in front of malloc, calloc, realloc and the forms of `new`, so that a test can
 * make chosen allocations fail. The __wrap_ and __real_ names are the pair that the linker's
 * --wrap option ties together. Strikes decides for each request, and `new` goes through
 * __wrap_malloc, so both kinds of allocation share one count.
 */
#include "tests/xfbase/failing_allocation.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace test {
namespace {

// Null while no FailingAllocation lives; Strikes then counts nothing and each request reaches the
// real allocator.
FailingAllocation* active = nullptr;

}  // namespace

FailingAllocation::FailingAllocation(int first, int last) : first_(first), last_(last) { active = this; }

FailingAllocation::~FailingAllocation() { active = nullptr; }

bool FailingAllocation::Strikes(std::size_t size) {
  if (!active) return false;
  // The index is the count before this call: with first_ and last_ both 2, the third allocation
  // alone fails.
  const int index = active->count_++;
  const bool strikes = index >= active->first_ && index <= active->last_;
  if (!strikes) active->bytes_ += size;
  return strikes;
}

}  // namespace test

extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);

void* __wrap_malloc(std::size_t size) {
  return test::FailingAllocation::Strikes(size) ? nullptr : __real_malloc(size);
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  return test::FailingAllocation::Strikes(count * size) ? nullptr : __real_calloc(count, size);
}

void* __wrap_realloc(void* block, std::size_t size) {
  return test::FailingAllocation::Strikes(size) ? nullptr : __real_realloc(block, size);
}
}

// A shared C++ runtime would not go through the wrappers, and a sanitizer replaces each form of `new` by
// itself.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // malloc(0) may return null, which the throwing form would take for a failure, so an empty
  // request asks for one byte.
  return __wrap_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size) {
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}

// The blocks come from malloc, so free is their match.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
