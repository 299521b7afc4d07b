// Sends the allocations of the whole process through FailingAllocation: also those that the C library, its
// loader and a loaded copy of the speller make. A sanitizer has the allocator to itself, and leaves only the
// linker's wrapping of this program's own calls.

#include <cstddef>

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* __wrap_malloc(std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* block, std::size_t size);

void* __real_malloc(std::size_t size) { return __libc_malloc(size); }
void* __real_calloc(std::size_t count, std::size_t size) { return __libc_calloc(count, size); }
void* __real_realloc(void* block, std::size_t size) { return __libc_realloc(block, size); }

#pragma GCC visibility push(default)
void* malloc(std::size_t size) { return __wrap_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return __wrap_calloc(count, size); }
void* realloc(void* block, std::size_t size) { return __wrap_realloc(block, size); }
#pragma GCC visibility pop
}
