#pragma once
// Per-bin loops that run often enough to matter get a second build for AVX2, chosen when the
// library loads; the plain build serves processors without it. The arithmetic is the same in
// both (no fused multiply-add: contraction stays off), so results do not depend on the machine.
// HM_NO_VECTOR_CLONES (the HUSHMERE_GENERIC_ONLY build) keeps the plain build alone, so that
// its results can be set beside the AVX2 build's on a machine that has AVX2.
// Where a loop needs AVX2 instructions the plain build cannot spell (gathers), it is written
// twice under HM_HAS_VECTOR_CLONES, and the AVX2 one is chosen when the processor has it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(HM_NO_VECTOR_CLONES)
#define HM_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#define HM_HAS_VECTOR_CLONES 1
#else
#define HM_VECTOR_CLONES
#define HM_HAS_VECTOR_CLONES 0
#endif

// Loops whose results may move by a step of their last digit get a third build with fused
// multiply-add besides, which the caller chooses when kCpuHasAvx2Fma says the processor runs it:
// functions marked HM_AVX2_FMA, with contraction on. Only where such a step is allowed.
#if HM_HAS_VECTOR_CLONES
#define HM_AVX2_FMA [[gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")]]
namespace hm {
inline const bool kCpuHasAvx2Fma = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}();
}  // namespace hm
#endif
