#pragma once
// How the EQ panel changes bands: each edit becomes parameter writes through the panel context
// (one JSON object of row name to number), or a background "eq_band_add" command.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "engine/dsp/eq/eq_band.h"
#include "engine/util/json_strict.h"
#include "panels/kit/effect_panel.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// What a band edit needs of the EQ panel: its context and its selected band (index from 0).
struct EqBandOpCtx {
  PanelCtx& panel;
  std::optional<std::size_t>& selected;
};

// A band field position (EqField) and the value to write there.
using EqFieldPair = std::pair<std::size_t, double>;

// Types that share a Q family keep their Q when a band changes between them: bell, notch and
// band-pass (0), tilt (1), shelves and cuts (2).
inline constexpr std::array<std::uint8_t, 8> kEqQFamily = {0, 2, 2, 2, 2, 0, 0, 1};

inline constexpr std::string_view kEqBandAddJob = "eq_band_add";

// [gui-thread] Adds band i's field name -> value to an object being built; a value that is not
// finite goes in as null, which the parameter setter skips. Out-of-range bands or fields add nothing.
void put_eq_band_field(std::size_t band, Json& object, std::size_t field, double value);

// [gui-thread] Writes the fields of band i as one edit; a later pair for the same field wins.
void set_eq_band_fields(EqBandOpCtx ctx, std::size_t band, std::span<const EqFieldPair> pairs,
                        std::optional<std::string_view> gesture = std::nullopt);

// [gui-thread] Changes band i from its present values `now` to another type: a new Q family starts
// at the type's default Q, and a band that becomes a cut starts at 24 dB/oct.
void set_eq_band_type(EqBandOpCtx ctx, std::size_t band, const EqBandParams& now, std::uint8_t new_type);

// [gui-thread] Turns band i off and clears what would keep it audible or soloed; the other
// values stay for the next band added there.
void delete_eq_band(EqBandOpCtx ctx, std::size_t band);

// [gui-thread] The EQ panel's Delete key: turns the selected band of its `EqPanelState` off
// when the graph had the pointer or a band drag within the last 0.25 s and the command's device
// draws the EQ panel; true when it did.
bool delete_hovered_eq_band(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command);

// [any-thread] The arguments of the band-add command: the frequency limited and rounded to the
// step of its size, the gain (for the types that have one) to 0.1 dB, cuts at 24 dB/oct.
Json eq_band_add_args(std::string_view target, std::string_view plugin, std::uint8_t type, double freq_hz,
                      double gain_db);

// [gui-thread] Starts "eq_band_add" on a worker thread; the answer waits under kEqBandAddJob.
void request_eq_band_add(EqBandOpCtx ctx, std::string_view target, std::string_view plugin, std::uint8_t type,
                         double freq_hz, double gain_db);

}  // namespace hm
