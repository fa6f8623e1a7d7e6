#pragma once
// Capture rigs: a loaded NAM capture wrapped into a playable rig with or without a cabinet, its
// output level matched by playing the built-in DI through it offline. The match finds the level
// for both cabinet choices at once (two renders side by side) and the rig keeps both.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/dsp/voltarn/rig/chain_params.h"
#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {

enum class CabChoice : std::uint8_t { off = 0, on = 1, automatic = 2 };

// [any-thread] whether the capture already holds a cabinet: its gear type, lower-cased, contains
// "cab" or is "studio" or "full_rig".
bool capture_has_cabinet(const Capture& capture);

// [any-thread] the capture rig with the stock cabinet or without one, as `Rig::from_capture` makes
// it for that choice; with `known` (the levels of an earlier match of this capture and instrument)
// it plays nothing, so a cabinet switch costs no level match.
Rig capture_rig_with_cabinet(Capture capture, RigInstrument instrument, bool cabinet,
                             const std::optional<CabLevels>& known);

// [any-thread] the rig chain over a mono buffer, offline, with these live offsets; as many samples
// out as in.
std::vector<float> render_rig_offline(const Rig& rig, const LiveControls& controls, std::span<const float> input,
                                      float sample_rate);

// [any-thread] Test seam: runs at the start of every level match, on the thread that runs it (to
// see which thread that is, or to hold the match while a caller looks on); none takes it away.
void set_level_match_hook(std::function<void()> hook);

// The level match: the DI in at -24 dB gated, the rig's output set to land at -20 dB.
inline constexpr float kMatchInputDb = -24.0f;
inline constexpr float kMatchOutputDb = -20.0f;
inline constexpr float kMatchLimitDb = 36.0f;

}  // namespace hm::voltarn
