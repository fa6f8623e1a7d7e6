#pragma once
#include <string>
#include <vector>

namespace hm {

// [any-thread] the one output a sampled instrument or a kit has when its document names none
inline std::vector<std::string> default_main_list() { return {"main"}; }

}  // namespace hm
