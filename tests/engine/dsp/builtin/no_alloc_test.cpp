// The audio-thread operations of the four devices allocate nothing: apply_params, process
// (with and without a sidechain, empty blocks included) and reset. Interposing the C allocator
// catches operator new and the libraries' own allocations alike.
#include <atomic>
#include <cstdlib>

#include "dynamics_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void count_one() {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
  count_one();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  count_one();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  count_one();
  return __libc_realloc(p, n);
}
}

namespace hm::testing {
namespace {

TEST(DynamicsAudioThread, NothingAllocates) {
  for (const char* id : {"compressor", "gate", "deesser", "limiter"}) {
    Rig rig(id);
    const ParamMap params = params_of(id);
    Signal l = noise(1024, 0.9f, 5), r = noise(1024, 0.9f, 6);
    const Signal key = noise(1024, 0.5f, 8);
    ProcessContext keyed;
    keyed.sidechain = Sidechain{key, key};
    g_allocations = 0;
    g_counting = true;
    rig.device->apply_params(params);
    rig.device->process(l, r, ProcessContext{});
    rig.device->process(l, r, keyed);
    rig.device->process(std::span<float>(l.data(), 0), std::span<float>(r.data(), 0), keyed);
    rig.device->reset();
    rig.device->process(l, r, ProcessContext{});
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << id;
  }
}

}  // namespace
}  // namespace hm::testing
