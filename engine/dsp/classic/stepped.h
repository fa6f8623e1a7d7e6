#pragma once
// The allowed settings of the classic compressors' stepped parameters, so that the parameter
// store, the host and the editor only ever see values the devices really use.
#include <string_view>

namespace hm {

// [any-thread, no alloc] the value moved onto the parameter's allowed setting; any device or
// name without a rule returns the value unchanged.
double snap_stepped_param(std::string_view device_id, std::string_view name, double value);

}  // namespace hm
