#pragma once
// Which devices show an effect panel. Light on purpose: the editor host and the shell ask it
// without pulling in any panel code.
#include <array>
#include <string_view>

namespace hm {

// The 37 ids with an effect panel, in the order of their lengths.
extern const std::array<std::string_view, 37> kEffectPanelIds;

// [any-thread] True exactly for the 37 ids (exact, case-sensitive).
bool has_effect_panel(std::string_view id);

}  // namespace hm
