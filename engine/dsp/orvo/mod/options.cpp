/*
 * Maps an enum row to its list of option words by looking at the row's name. orvo_enum_options is
 * the single entry: it rejects rows of another kind, then returns a view of a constant array or of
 * a list built on first use. A word's position in its list is the stored value, so reordering or
 * inserting words changes what existing values mean. The views stay valid for the whole program
 * because everything behind them is static.
 */
#include "engine/dsp/orvo/mod/options.h"

#include <array>
#include <vector>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/recipes/catalogue.h"

namespace hm {
namespace {

using Words = std::span<const std::string_view>;

// Three words for a row whose range is 0 to 2: in these fixed lists the last index equals the
// row's maximum in OrvoParamTable, and the two must change together.
constexpr std::string_view kMode[] = {"poly", "mono", "legato"};
constexpr std::string_view kRouting[] = {"serial", "parallel"};
constexpr std::string_view kWarp[] = {"off", "sync", "bend_plus", "bend_minus", "pwm",
                                      "mirror", "fm", "ring", "phase_dist", "quantize"};
constexpr std::string_view kWarpSrc[] = {"osc1", "osc2", "osc3", "sub"};
constexpr std::string_view kRoute[] = {"filter1", "filter2", "both", "direct"};
constexpr std::string_view kSubShape[] = {"sine", "triangle", "saw", "square"};
constexpr std::string_view kNoiseType[] = {"white", "pink", "brown", "digital"};
// For filter1_type and filter2_type; the rack filter has its own shorter list, so index 2 is hp12
// here and bp there.
constexpr std::string_view kFilterType[] = {"lp12", "lp24", "hp12", "hp24", "bp",
                                            "notch", "peak", "ladder", "comb", "formant"};
constexpr std::string_view kLfoShape[] = {"sine",   "triangle",    "saw_up",        "saw_down",
                                          "square", "sample_hold", "smooth_random", "steps"};
// The rack's two rate rows start at 1, so "off" is never theirs.
constexpr std::string_view kSync[] = {"off", "4/1",  "2/1", "1/1", "1/2",  "1/2t", "1/4d", "1/4",
                                      "1/4t", "1/8d", "1/8", "1/8t", "1/16d", "1/16", "1/16t", "1/32"};
constexpr std::string_view kDistType[] = {"soft", "tube",  "hard",     "fuzz",       "fold",
                                          "bitcrush", "diode", "sinefold", "downsample", "asym"};
constexpr std::string_view kRackFilterType[] = {"lp", "hp", "bp", "notch"};
constexpr std::string_view kCompMode[] = {"compressor", "multiband"};
constexpr std::string_view kShimmerPitch[] = {"octave", "fifth", "two_octaves", "octave_down"};
constexpr std::string_view kShifterMode[] = {"shift", "ring"};
constexpr std::string_view kResonatorChord[] = {"unison", "octaves", "fifths", "major", "minor", "sus"};
constexpr std::string_view kGatePattern[] = {"eighths",  "sixteenths", "offbeat", "gallop",
                                             "tresillo", "syncopated", "broken",  "rolling"};
constexpr std::string_view kWahDirection[] = {"up", "down"};
constexpr std::string_view kWahType[] = {"bp", "lp"};
constexpr std::string_view kPumpShape[] = {"sidechain", "hard", "swell", "reverse", "offbeat", "snib", "tremolo"};
constexpr std::string_view kPumpTrigger[] = {"tempo", "sidechain"};

// Built once, on the first call, and unchanged afterwards, which keeps the returned span valid.
// The user entries follow the factory ones, so adding a factory table moves their indices.
Words table_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    out.reserve(kFactoryTableCount + 3);
    for (std::size_t i = 0; i < kFactoryTableCount; ++i) out.push_back(factory_table_facts(i).name);
    for (std::string_view user : {"User 1", "User 2", "User 3"}) out.push_back(user);
    return out;
  }();
  return names;
}

// Index 0 is "none", the default of the destination rows. Index 1 is the first entry of
// orvo_mod_destinations, so a stored destination is a list position plus one and not a table row
// number.
Words destination_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out{"none"};
    for (std::size_t row : orvo_mod_destinations()) out.push_back(OrvoParamTable[row].name);
    return out;
  }();
  return names;
}

}  // namespace

// The range test must come first, since orvo_param_kind reads the table without one.
std::optional<Words> orvo_enum_options(std::size_t row) {
  if (row >= kOrvoParamCount || orvo_param_kind(row) != ParamKind::Enum) return std::nullopt;
  const std::string_view n = OrvoParamTable[row].name;
  if (n.ends_with("_table")) return table_names();
  if (n == "mode") return kMode;
  if (n.ends_with("_warp_src")) return kWarpSrc;
  if (n == "routing") return kRouting;
  if (n.ends_with("_warp")) return kWarp;
  if (n.ends_with("_route")) return kRoute;
  if (n == "sub_shape") return kSubShape;
  if (n == "noise_type") return kNoiseType;
  if (n == "fx_wah_type") return kWahType;
  if (n == "fx_dist_type") return kDistType;
  if (n == "fx_comp_mode") return kCompMode;
  // The two rack rates share the sync list, so their default indices 13 and 7 mean 1/16 and 1/4.
  if (n == "fx_gate_rate" || n == "fx_pump_rate" || n.ends_with("_sync")) return kSync;
  if (n == "fx_pump_shape") return kPumpShape;
  if (n == "fx_filter_type") return kRackFilterType;
  if (n == "fx_shifter_mode") return kShifterMode;
  if (n == "fx_gate_pattern") return kGatePattern;
  if (n == "fx_pump_trigger") return kPumpTrigger;
  if (n == "fx_shimmer_pitch") return kShimmerPitch;
  if (n == "fx_wah_direction") return kWahDirection;
  if (n == "fx_resonator_chord") return kResonatorChord;
  // The "filter" prefix keeps the rack's type rows out of this test; they are matched by full name
  // above.
  if (n.starts_with("filter") && n.ends_with("_type")) return kFilterType;
  if (n.starts_with("lfo") && n.ends_with("_shape")) return kLfoShape;
  if (n.starts_with("mod")) {
    if (n.ends_with("_src") || n.ends_with("_via")) return Words(kOrvoModSources);
    if (n.ends_with("_dst")) return destination_names();
  }
  // Reached by an enum row that no test above names. orvo_option_index then treats the row as a
  // number, so a new enum row needs a line here.
  return std::nullopt;
}

}  // namespace hm
