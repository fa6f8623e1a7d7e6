#pragma once
// Edits of an EQ parameter map: writing band fields, claiming and adding bands, bringing maps of
// older layouts up to date and setting parameters by name. They run wherever the command or the
// setter runs and touch only the map they are given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "engine/dsp/eq/eq_band.h"

namespace hm {

inline constexpr std::string_view kEqAllBandsInUse = "all 24 EQ bands are in use — turn one off first (bN_on = 0)";

// A band (index from 0 for claims, number from 1 for adds) or the error text.
struct EqBandPick {
  std::size_t band = 0;
  std::string error;
  bool ok() const { return error.empty(); }
};

// [any-thread] converts the value by field (on/bypass to 0 or 1, type/place rounded, slope
// snapped), limits it to the row's range and stores it.
void write_eq_band_field(ParamMap& map, std::size_t band, std::size_t field, double value);

// [any-thread] every field but on back to a fresh band of the type at the frequency.
void reset_eq_band(ParamMap& map, std::size_t band, std::uint8_t type, double freq);

// [any-thread] the band an older fixed-band key stands for: one of its type already on, else the
// preferred band when free, else the first free band (reset to the type). Never turns one on.
EqBandPick claim_eq_band(ParamMap& map, std::uint8_t type, std::size_t preferred, double default_freq);

// [any-thread] puts the wanted band values (their on ignored) into the first free band and turns it on; the
// answer is the band's number 1..24.
EqBandPick add_eq_band(ParamMap& map, const EqBandParams& wanted);

// [any-thread] true for an empty map, one without b1_on, or one holding fixed-band keys.
bool eq_params_need_normalizing(const ParamMap& map);
// [any-thread] the map rebuilt on the 244 rows, older layouts carried over into bands.
void normalize_eq_params(ParamMap& map);

// [any-thread] applies edits by name, in name order; setting any band field but on turns the band
// on. Stops at the first name that is no EQ parameter (or a claim that fails), keeping the edits
// made before it; the answer is the error text.
std::optional<std::string> eq_set_params(ParamMap& map, const ParamMap& edits);

// [any-thread] a type or placement from its name in the loose spellings users type.
std::optional<std::uint8_t> parse_eq_band_type(std::string_view text);
std::optional<std::uint8_t> parse_eq_band_place(std::string_view text);

}  // namespace hm
