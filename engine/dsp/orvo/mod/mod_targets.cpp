/*
 * Builds the list of parameter rows that modulation can drive, once, and answers lookups in both
 * directions from it. The position in the list plus one is the stored value, and a table indexed
 * by row holds the inverse.
 */
#include "engine/dsp/orvo/mod/mod_targets.h"

#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

struct DestinationList {
  std::vector<std::size_t> rows;
  std::array<std::size_t, kOrvoParamCount> value_of_row{};  // 0: not a destination
};

void add_named(DestinationList& list, const std::string& name) {
  // The name must exist in the parameter table, as the lookup result is dereferenced unchecked.
  list.rows.push_back(*orvo_param_index(name));
}

// The rule is the stored format: changing the order would re-point every saved modulation.
DestinationList build_destinations() {
  DestinationList list;
  // Three oscillators of nine fields take values 1 to 27, so osc2_pos is 10. The fixed names and
  // loops that follow run up to 71, and the rack rows start at 72.
  for (int n = 1; n <= 3; ++n)
    for (const char* field : {"pos", "semi", "fine", "level", "pan", "detune", "blend", "width", "warp_amt"})
      add_named(list, "osc" + std::to_string(n) + "_" + field);
  for (const char* name : {"sub_level", "sub_pan", "noise_level", "noise_pan", "noise_color"}) add_named(list, name);
  for (int n = 1; n <= 2; ++n)
    for (const char* field : {"cutoff", "res", "drive", "morph", "mix"})
      add_named(list, "filter" + std::to_string(n) + "_" + field);
  for (const char* name : {"filter_balance", "pitch", "fine", "level_db", "glide_ms"}) add_named(list, name);
  for (int n = 1; n <= 4; ++n)
    for (const char* field : {"attack_ms", "hold_ms", "decay_ms", "sustain", "release_ms"})
      add_named(list, "env" + std::to_string(n) + "_" + field);
  for (int n = 1; n <= 4; ++n) add_named(list, "lfo" + std::to_string(n) + "_rate");
  // Rack units: their own continuous settings; the compressor's and the reverb's design rows are
  // applied only with the whole map, and the shimmer's low cut stays put.
  for (std::size_t unit = 0; unit < kOrvoRackUnits; ++unit) {
    // Skips the first two rows of each unit. Rows enter in table order, so moving, adding or
    // removing an eligible rack row in the parameter table also shifts stored values.
    for (std::size_t row = kOrvoRackFirstRow + kOrvoRackOffsets[unit] + 2;
         row < kOrvoRackFirstRow + kOrvoRackOffsets[unit + 1]; ++row) {
      const std::string_view name = OrvoParamTable[row].name;
      if (orvo_param_kind(row) != ParamKind::Continuous) continue;
      if (name.starts_with("fx_comp_") && name != "fx_comp_amount" && name != "fx_comp_mix") continue;
      if (name.starts_with("fx_reverb_") && name != "fx_reverb_mix") continue;
      if (name == "fx_shimmer_low_cut") continue;
      list.rows.push_back(row);
    }
  }
  // The + 1 leaves 0 free to mean no destination.
  for (std::size_t i = 0; i < list.rows.size(); ++i) list.value_of_row[list.rows[i]] = i + 1;
  return list;
}

const DestinationList& destinations() {
  // Built on the first call, which allocates; later calls share the same unchanged list, so the
  // spans handed out stay valid.
  static const DestinationList list = build_destinations();
  return list;
}

}  // namespace

std::span<const std::size_t> orvo_mod_destinations() { return destinations().rows; }

std::optional<std::size_t> orvo_destination_row(std::size_t v) {
  const auto& rows = destinations().rows;
  // Zero has to be refused before the subtraction, because v - 1 would wrap around.
  if (v == 0 || v > rows.size()) return std::nullopt;
  return rows[v - 1];
}

std::optional<std::size_t> orvo_destination_of_row(std::size_t row) {
  if (row >= kOrvoParamCount) return std::nullopt;
  const std::size_t v = destinations().value_of_row[row];
  if (v == 0) return std::nullopt;
  return v;
}

}  // namespace hm
