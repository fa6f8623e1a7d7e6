#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/params.h"

namespace hm {

// [any-thread] sets parameters of any catalog device by name: each edit, in name order, clamped
// to its row's range and moved onto its allowed step. The error text names the first unknown
// device or parameter; the edits before it stay in the map.
std::optional<std::string> set_device_params(std::string_view device_id, ParamMap& params,
                                             const ParamMap& edits);

}  // namespace hm
