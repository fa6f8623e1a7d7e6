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
