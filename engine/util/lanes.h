#pragma once
// Vector lanes read from and written to float or double arrays at any alignment. A memcpy, not a
// cast to an under-aligned vector type: compilers disagree on whether such a type keeps its
// lower alignment (clang keeps the vector's on an alias, g++ drops it in a template argument),
// and where it does not, the load assumes an alignment the data lacks.
#include <cstring>

namespace hm {

// Vectors pass by reference: by value, a function built without AVX would pass a 32-byte
// vector differently from one built with it.
template <class V>
[[gnu::always_inline]] inline void load_lanes(V& v, const void* p) {
  std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void store_lanes(void* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// Four floats side by side.
using Lanes4 = float __attribute__((vector_size(4 * sizeof(float))));

// Eight floats side by side.
using Lanes8 = float __attribute__((vector_size(8 * sizeof(float))));

// Eight rows of eight become eight columns: r[c][j] takes the value r[j][c] had.
[[gnu::always_inline]] inline void transpose8(Lanes8 (&r)[8]) {
  Lanes8 t[8], u[8];
  for (int j = 0; j < 8; j += 2) {
    t[j] = __builtin_shufflevector(r[j], r[j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[j + 1] = __builtin_shufflevector(r[j], r[j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int j = 0; j < 8; j += 4) {
    u[j] = __builtin_shufflevector(t[j], t[j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[j + 1] = __builtin_shufflevector(t[j], t[j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[j + 2] = __builtin_shufflevector(t[j + 1], t[j + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[j + 3] = __builtin_shufflevector(t[j + 1], t[j + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int c = 0; c < 4; ++c) {
    r[c] = __builtin_shufflevector(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[c + 4] = __builtin_shufflevector(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The lane sums of eight rows, row j's into lane j of out, each added as
// ((v0 + v1) + (v2 + v3)) + ((v4 + v5) + (v6 + v7)): to the bit what that sum gives row by row,
// in a few vector steps in place of seven scalar additions and their extractions per row.
[[gnu::always_inline]] inline void lane_sums8(const Lanes8* r, Lanes8& out) {
  Lanes8 p[4], q[2];
  for (int j = 0; j < 4; ++j)
    p[j] = __builtin_shufflevector(r[2 * j], r[2 * j + 1], 0, 2, 4, 6, 8, 10, 12, 14) +
           __builtin_shufflevector(r[2 * j], r[2 * j + 1], 1, 3, 5, 7, 9, 11, 13, 15);
  for (int k = 0; k < 2; ++k)
    q[k] = __builtin_shufflevector(p[2 * k], p[2 * k + 1], 0, 2, 4, 6, 8, 10, 12, 14) +
           __builtin_shufflevector(p[2 * k], p[2 * k + 1], 1, 3, 5, 7, 9, 11, 13, 15);
  out = __builtin_shufflevector(q[0], q[1], 0, 2, 4, 6, 8, 10, 12, 14) +
        __builtin_shufflevector(q[0], q[1], 1, 3, 5, 7, 9, 11, 13, 15);
}

}  // namespace hm
