#pragma once
// Which devices show an effect panel, as their records say. Light on purpose: the editor host
// and the shell ask it without pulling in any panel code.
#include <string_view>
#include <vector>

namespace hm {

// [any-thread] True exactly for the ids whose records show an effect panel (exact, case-sensitive).
bool has_effect_panel(std::string_view id);

// [any-thread] the ids with an effect panel, in catalog order.
std::vector<std::string_view> effect_panel_ids();

}  // namespace hm
