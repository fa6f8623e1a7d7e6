#pragma once
// The allowed settings of the classic compressors' and the clipper's stepped parameters, so
// that the parameter store, the host and the editor only ever see values the devices really
// use. Each device's record carries its rule; `snap_stepped_param` finds it by device id.
#include <string_view>

namespace hm {

// [any-thread, no alloc] the value moved onto the parameter's allowed setting; a name without a
// rule returns the value unchanged.
double snap_fet_param(std::string_view name, double value);
double snap_opto_param(std::string_view name, double value);
double snap_buscomp_param(std::string_view name, double value);
double snap_clipper_param(std::string_view name, double value);

}  // namespace hm
