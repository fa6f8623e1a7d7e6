#pragma once
// Per-bin loops that run often enough to matter get a second build for AVX2, chosen when the
// library loads; the plain build serves processors without it. The arithmetic is the same in
// both (no fused multiply-add: contraction stays off), so results do not depend on the machine.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define HM_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define HM_VECTOR_CLONES
#endif
