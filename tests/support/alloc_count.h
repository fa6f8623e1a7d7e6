#pragma once
// Counts heap traffic (every C allocator entry point, which operator new and delete go
// through) between a start and a stop, so audio-thread code can be held to none. Link
// alloc_count.cpp into a test executable to interpose the allocator there; under
// AddressSanitizer or ThreadSanitizer it counts through the sanitizer's allocator hooks instead.

namespace hm::test {

// Starts counting from zero.
void start_counting_allocations();
// Stops counting and returns the allocations and frees seen since the start.
long stop_counting_allocations();

}  // namespace hm::test
