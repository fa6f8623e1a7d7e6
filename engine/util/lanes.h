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

}  // namespace hm
