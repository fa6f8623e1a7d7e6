#pragma once
#include <string>
#include <string_view>

namespace hm {

// [any-thread] the present name of a renamed Orvo factory preset; any other name unchanged.
std::string orvo_canonical_preset_name(std::string_view name);

}  // namespace hm
