#pragma once
// How a host and an editor treat a row's values; the numbers are fixed, as the host-facing flags
// and the panels switch on them. Kept apart from the catalog rows: X11 headers define `Bool`.
#include <cstdint>

namespace hm {

enum class ParamKind : std::uint8_t { Continuous = 0, Stepped = 1, Bool = 2, Enum = 3 };

}  // namespace hm
