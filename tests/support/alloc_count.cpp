#include "tests/support/alloc_count.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_calls{0};
void note() {
  if (g_counting.load(std::memory_order_relaxed)) g_calls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HM_ALLOC_COUNT_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HM_ALLOC_COUNT_HOOKS 1
#endif
#endif

#ifdef HM_ALLOC_COUNT_HOOKS
// AddressSanitizer and ThreadSanitizer own the C allocator, so replacing malloc breaks them
// (under ThreadSanitizer before its runtime is even ready); their allocators call these hooks
// instead, for every entry point (operator new and delete included) and for every library of
// the process.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void on_malloc(const volatile void*, std::size_t) { note(); }
void on_free(const volatile void*) { note(); }
// The runtime holds only a few hooks: install once, before any test runs.
const int g_hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace
#endif

namespace hm::test {

void start_counting_allocations() {
#ifdef HM_ALLOC_COUNT_HOOKS
  if (g_hooks_installed == 0) {  // counting nothing would pass every test
    std::fputs("alloc_count: the sanitizer's malloc hooks could not be installed\n", stderr);
    std::abort();
  }
#endif
  g_calls.store(0);
  g_counting.store(true);
}

long stop_counting_allocations() {
  g_counting.store(false);
  return g_calls.load();
}

}  // namespace hm::test

#ifndef HM_ALLOC_COUNT_HOOKS
// Exported whatever the build's default visibility, so that the C and C++ runtimes' own calls
// resolve to these too (clang gives a hidden definition to a function the libraries look up).
#define HM_INTERPOSE __attribute__((visibility("default")))
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

HM_INTERPOSE void* malloc(std::size_t n) {
  note();
  return __libc_malloc(n);
}
HM_INTERPOSE void* calloc(std::size_t n, std::size_t size) {
  note();
  return __libc_calloc(n, size);
}
HM_INTERPOSE void* realloc(void* p, std::size_t n) {
  note();
  return __libc_realloc(p, n);
}
HM_INTERPOSE void* aligned_alloc(std::size_t alignment, std::size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
HM_INTERPOSE int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  note();
  void* p = __libc_memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
HM_INTERPOSE void free(void* p) {
  if (p != nullptr) note();
  __libc_free(p);
}
}
#endif
