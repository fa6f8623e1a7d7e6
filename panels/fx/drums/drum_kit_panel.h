#pragma once
// The Drum Kit's panel: the kit selector and twelve pads that light up while the device plays
// them, over two rows of knobs, the kit's tone controls and the group levels.
#include <array>
#include <cstdint>
#include <string_view>

#include "panels/kit/effect_panel.h"

namespace hm {

struct DrumPad {
  std::string_view id, text;
  int note;
};
// In pad order, the order of the device's readouts.
inline constexpr std::array<DrumPad, 12> kDrumPads = {{
    {"kick", "Kick", 36}, {"snare", "Snare", 38}, {"clap", "Clap", 39}, {"rim", "Rim", 37},
    {"hat", "Closed Hat", 42}, {"open_hat", "Open Hat", 46}, {"tom_low", "Low Tom", 41}, {"tom_mid", "Mid Tom", 45},
    {"tom_high", "High Tom", 48}, {"crash", "Crash", 49}, {"ride", "Ride", 51}, {"perc", "Perc", 56},
}};

// The pads' glow, kept from frame to frame while the editor is open.
struct DrumKitGlow {
  std::array<float, 12> level{};
};

// [any-thread] One frame of a pad's glow: the new level held against the last one's fall;
// answers the amount shown, 0..1.
float drum_pad_glow(float& held, float readout);
// [any-thread] A pad's fill for a shown amount.
Rgba drum_pad_fill(Rgba accent, float shown);

// [gui-thread]
void drum_kit_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
