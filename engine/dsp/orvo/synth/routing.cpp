/*
 * Turns the modulation slots among the parameter values into two compact row lists, one for the
 * voices and one for the device as a whole. Along the way it records which sources the accepted
 * rows use, and from that sets the flags for envelopes, LFOs and oscillator warp sources. Both
 * lists and all flags are rebuilt on each call.
 */
#include "engine/dsp/orvo/synth/routing.h"

#include <algorithm>
#include <cstdint>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kLastVoiceRow = 361;
constexpr std::size_t kWarpFm = 6;
constexpr std::size_t kWarpRing = 7;

}  // namespace

void orvo_route_modulation(OrvoVoiceContext& ctx, OrvoModRows& global_rows) {
  const std::span<const std::size_t> destinations = orvo_mod_destinations();
  const auto& v = ctx.values;
  std::array<bool, orvo_source::count> used{};
  ctx.voice_rows.count = 0;
  global_rows.count = 0;
  for (std::size_t slot = 0; slot < kOrvoModSlots; ++slot) {
    const std::size_t first = kOrvoModFirstRow + 4 * slot;
    const float src = v[first], dst = v[first + 1], amt = v[first + 2], via = v[first + 3];
    const auto d = round_to<std::int64_t>(dst);
    // Destinations count from 1, so 1 picks destinations[0] and 0 or less means none. Testing d
    // first keeps the unsigned cast from wrapping.
    if (d <= 0 || static_cast<std::uint64_t>(d - 1) >= destinations.size()) continue;
    const auto s = saturating_cast<std::uint64_t>(src);
    // Skipped before `used` is marked, so a slot with zero amount does not keep its source
    // running.
    if (s < 1 || s >= orvo_source::count || amt == 0.0f) continue;
    // An oversized `via` is clamped to the last source, while an oversized main source drops the
    // slot.
    const auto w = std::min<std::uint64_t>(saturating_cast<std::uint64_t>(via), orvo_source::count - 1);
    used[s] = true;
    used[w] = true;
    const std::size_t row = destinations[static_cast<std::size_t>(d - 1)];
    const VoiceModRow entry{amt, static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(s),
                            static_cast<std::uint8_t>(w)};
    // Row 0 and rows above 361 go to the global list. A slot adds at most one entry, so neither
    // list exceeds kOrvoModSlots.
    OrvoModRows& list = (row >= 1 && row <= kLastVoiceRow) ? ctx.voice_rows : global_rows;
    list.rows[list.count++] = entry;
  }
  // The first envelope is needed whether or not a row uses it.
  ctx.envelope_needed = {true, used[orvo_source::env2], used[orvo_source::env3], used[orvo_source::env4]};
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n) ctx.lfo_needed[n] = used[orvo_source::lfo1 + n];
  ctx.warp_source_needed = {};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t first = kOrvoOscFirstRow + k * kOrvoOscRows;
    const float on = v[first], warp = v[first + 14], warp_src = v[first + 16];
    const auto kind = saturating_cast<std::uint64_t>(warp);
    // A warp source is flagged only when its oscillator is on and its warp kind is one of the two
    // that read another signal.
    if (on > 0.5f && (kind == kWarpFm || kind == kWarpRing))
      ctx.warp_source_needed[std::min<std::uint64_t>(saturating_cast<std::uint64_t>(warp_src), 3)] = true;
  }
}

RackOrder rack_order_from_values(std::span<const float, kOrvoParamCount> values) {
  return orvo_rack_order(values.subspan(kOrvoRackFirstRow));
}

}  // namespace hm
