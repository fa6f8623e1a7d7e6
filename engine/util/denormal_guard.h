#pragma once
// Flush-to-zero and denormals-are-zero for a processing call: decaying envelopes, filters and
// reverb tails would otherwise crawl through subnormal arithmetic when the input stops. The
// shell's process call, the offscreen editor and every tool that drives a device set it; the Orvo
// and Calmyr synthesizers also set it for their own block, so they run flushed however they are
// driven. The caller's mode comes back on every exit, a thrown one included.
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace hm {

#if defined(__SSE__)
class DenormalGuard {
 public:
  // [audio-thread, no alloc]
  DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~DenormalGuard() { _mm_setcsr(saved_); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned saved_;
};
#else
struct DenormalGuard {};  // elsewhere the states are small enough that subnormals stay rare
#endif

}  // namespace hm
