// The audio-thread operations of the four devices allocate nothing: apply_params, process
// (with and without a sidechain, empty blocks included) and reset. The counter sees operator
// new and the libraries' own allocations alike.
#include <cstdlib>
#include <vector>

#include "dynamics_fixture.h"
#include "support/alloc_count.h"

namespace hm::testing {
namespace {

// Keeps the compiler from dropping an allocation whose memory is never used.
void escape(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// The counter itself, in the plain and the sanitizer build: each way onto the heap counts.
TEST(AllocationCounter, SeesEveryWayOntoTheHeap) {
  struct Case {
    const char* what;
    void (*act)();
  } cases[] = {
      {"new and delete", [] {
         int* p = new int(1);
         escape(p);
         delete p;
       }},
      {"a vector", [] {
         std::vector<float> v(4096);
         escape(v.data());
       }},
      {"malloc and free", [] {
         void* p = std::malloc(64);
         escape(p);
         std::free(p);
       }},
  };
  for (const auto& c : cases) {
    test::start_counting_allocations();
    c.act();
    EXPECT_GE(test::stop_counting_allocations(), 2) << c.what;  // at least one in, one out
  }
}

TEST(DynamicsAudioThread, NothingAllocates) {
  for (const char* id : {"compressor", "gate", "deesser", "limiter"}) {
    Rig rig(id);
    const ParamMap params = params_of(id);
    Signal l = noise(1024, 0.9f, 5), r = noise(1024, 0.9f, 6);
    const Signal key = noise(1024, 0.5f, 8);
    ProcessContext keyed;
    keyed.sidechain = Sidechain{key, key};
    test::start_counting_allocations();
    rig.device->apply_params(params);
    rig.device->process(l, r, ProcessContext{});
    rig.device->process(l, r, keyed);
    rig.device->process(std::span<float>(l.data(), 0), std::span<float>(r.data(), 0), keyed);
    rig.device->reset();
    rig.device->process(l, r, ProcessContext{});
    EXPECT_EQ(test::stop_counting_allocations(), 0) << id;
  }
}

}  // namespace
}  // namespace hm::testing
