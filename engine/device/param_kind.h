#pragma once
// How a parameter's values move: freely, by whole steps, as a switch or as a list of options.
// Apart from the catalog records because Xlib defines `Bool` as a macro: only code that never
// meets the window layer includes it.
#include <cstdint>

namespace hm {

enum class ParamKind : std::uint8_t { Continuous = 0, Stepped = 1, Bool = 2, Enum = 3 };

}  // namespace hm
