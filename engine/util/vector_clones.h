#pragma once
// Per-bin loops that run often enough to matter get a second build for AVX2, chosen when the
// library loads; the plain build serves processors without it. The arithmetic is the same in
// both (no fused multiply-add: contraction stays off), so results do not depend on the machine.
// HM_NO_VECTOR_CLONES (the HUSHMERE_GENERIC_ONLY build) keeps the plain build alone, so that
// its results can be set beside the AVX2 build's on a machine that has AVX2.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(HM_NO_VECTOR_CLONES)
#define HM_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define HM_VECTOR_CLONES
#endif
