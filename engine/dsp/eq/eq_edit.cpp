/*
 * Edits the EQ's named parameters inside a ParamMap: sets, claims, adds and resets bands, converts
 * older layouts and parses type and placement words. Edited band fields go through
 * write_eq_band_field, which rounds, snaps and clamps them to their catalogue row. eq_set_params
 * and add_eq_band normalize the map first, so the steps after that deal with the present layout
 * only. Old names such as hp_freq are still accepted as edits and are routed to a band by
 * claim_eq_band. The map passed in is the only state.
 */
#include "engine/dsp/eq/eq_edit.h"

#include <array>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {
namespace {

// The older layout's four dedicated filters and the bands they became.
struct LegacyBand {
  std::string_view prefix;
  // Counted from 0, so the 3 of "hp" is the band named b4.
  std::size_t band;
  std::uint8_t type;
  double freq;
  bool is_cut;  // cuts carry "_on", shelves "_gain"
};
constexpr LegacyBand kLegacy[] = {
    {"hp", 3, kEqLowCut, 80, true},
    {"ls", 4, kEqLowShelf, 120, false},
    {"hs", 5, kEqHighShelf, 8000, false},
    {"lp", 6, kEqHighCut, 18000, true},
};
// These must match the names normalize_eq_params builds from kLegacy (prefix plus "_on" or
// "_gain", and "_freq"). A key missing here would not trigger the conversion by itself.
constexpr std::string_view kLegacyKeys[] = {"hp_on", "hp_freq", "ls_gain", "ls_freq",
                                            "hs_gain", "hs_freq", "lp_on", "lp_freq"};
// Same order as EqField, because parse_band_name returns the index found here as the field.
constexpr std::string_view kFieldSuffixes[kEqBandFields] = {
    "on", "type", "freq", "gain", "q", "slope", "place", "dyn_thresh", "dyn_range", "bypass"};

double band_value(const ParamMap& map, std::size_t band, std::size_t field) {
  const ParamSpec& row = eq_band_spec(band, field);
  return param_or(map, row.name, row.default_value);
}
bool band_on(const ParamMap& map, std::size_t band) { return band_value(map, band, kEqOn) > 0.5; }
// Not quite the opposite of band_on: a stored value of exactly 0.5 is neither on nor free, so such
// a band is neither matched as active nor handed out.
bool band_free(const ParamMap& map, std::size_t band) { return band_value(map, band, kEqOn) < 0.5; }
std::uint8_t band_type(const ParamMap& map, std::size_t band) {
  return eq_enum_index(band_value(map, band, kEqType), kEqMaxType);
}

std::optional<double> find(const ParamMap& map, std::string_view name) {
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string no_such_parameter(std::string_view name) {
  std::string text = "'eq' has no parameter '";
  text += name;
  text += "'. Valid: output_db, auto_gain, scale, solo_band, and for each band b1…b24: bN_on, bN_type, bN_freq, "
          "bN_gain, bN_q, bN_slope, bN_place, bN_dyn_thresh, bN_dyn_range, bN_bypass (see fx_params)";
  return text;
}

struct BandName {
  std::size_t band;
  std::size_t field;
};

// "b", a band number (leading zeros and one "+" allowed), "_", one of the ten field suffixes.
std::optional<BandName> parse_band_name(std::string_view name) {
  if (name.size() < 3 || name[0] != 'b') return std::nullopt;
  std::size_t at = 1;
  if (name[at] == '+') ++at;
  std::size_t number = 0, digits = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
    // Capping at 1000 stops a long run of digits from overflowing, and the capped number is still
    // above kEqBands, so it is rejected below.
    number = std::min<std::size_t>(number * 10 + static_cast<std::size_t>(name[at] - '0'), 1000);
    ++at, ++digits;
  }
  if (digits == 0 || at >= name.size() || name[at] != '_') return std::nullopt;
  if (number < 1 || number > kEqBands) return std::nullopt;
  const std::string_view suffix = name.substr(at + 1);
  for (std::size_t f = 0; f < kEqBandFields; ++f)
    if (suffix == kFieldSuffixes[f]) return BandName{number - 1, f};
  return std::nullopt;
}

// The pointer refers to the catalogue's own row, so callers need not free it; null means the name
// is not one of the globals.
const ParamSpec* global_row(std::string_view name) {
  for (std::size_t r = 0; r < kEqGlobalRows; ++r)
    if (eq_info.params[r].name == name) return &eq_info.params[r];
  return nullptr;
}

std::string lower_ascii(std::string_view text, bool letters_and_digits_only) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || !letters_and_digits_only) out += c;
  }
  return out;
}

template <std::size_t N>
std::optional<std::uint8_t> look_up(std::string_view key, const std::pair<std::string_view, std::uint8_t> (&table)[N]) {
  for (const auto& [name, value] : table)
    if (name == key) return value;
  return std::nullopt;
}

}  // namespace

// Rounding and snapping come before the clamp, so the row's limits have the last word. Switches
// are reduced to 0 or 1, and a missing name is inserted.
void write_eq_band_field(ParamMap& map, std::size_t band, std::size_t field, double value) {
  switch (field) {
    case kEqOn:
    case kEqBypass: value = value > 0.5 ? 1 : 0; break;
    case kEqType:
    case kEqPlace: value = round_half_away(value); break;
    case kEqSlope: value = snap_eq_slope(value); break;
    default: break;
  }
  const ParamSpec& row = eq_band_spec(band, field);
  map.insert_or_assign(std::string(row.name), clamp_to(value, row.min, row.max));
}

// kEqOn is left alone on purpose of the callers' contract: a reset band stays on or off as it was,
// and whoever needs it sounding must write the switch afterwards.
void reset_eq_band(ParamMap& map, std::size_t band, std::uint8_t type, double freq) {
  write_eq_band_field(map, band, kEqType, type);
  write_eq_band_field(map, band, kEqFreq, freq);
  write_eq_band_field(map, band, kEqGain, 0);
  write_eq_band_field(map, band, kEqQ, kEqDefaultQ[std::min(type, kEqMaxType)]);
  write_eq_band_field(map, band, kEqSlope, 12);
  write_eq_band_field(map, band, kEqPlace, 0);
  write_eq_band_field(map, band, kEqDynThresh, eq_band_spec(band, kEqDynThresh).default_value);
  write_eq_band_field(map, band, kEqDynRange, 0);
  write_eq_band_field(map, band, kEqBypass, 0);
}

// Looks first for a band of this type that is on, then for the preferred band if free, then for
// the first free one. A free preferred band that already has the type keeps its values, so a
// frequency set on it while off survives being switched on. The band returned may still be off,
// and its index counts from 0. With no band left the map is unchanged and the error is filled in.
EqBandPick claim_eq_band(ParamMap& map, std::uint8_t type, std::size_t preferred, double default_freq) {
  for (std::size_t b = 0; b < kEqBands; ++b)
    if (band_on(map, b) && band_type(map, b) == type) return {b, {}};
  if (band_free(map, preferred)) {
    if (band_type(map, preferred) != type) reset_eq_band(map, preferred, type, default_freq);
    return {preferred, {}};
  }
  for (std::size_t b = 0; b < kEqBands; ++b) {
    if (!band_free(map, b)) continue;
    reset_eq_band(map, b, type, default_freq);
    return {b, {}};
  }
  return {0, std::string(kEqAllBandsInUse)};
}

// Takes the first free band and writes all ten fields, so nothing of its earlier use remains.
// Unlike claim_eq_band, the number returned counts from 1, as in the parameter names, and 0 goes
// with the error.
EqBandPick add_eq_band(ParamMap& map, const EqBandParams& wanted) {
  if (eq_params_need_normalizing(map)) normalize_eq_params(map);
  for (std::size_t b = 0; b < kEqBands; ++b) {
    if (!band_free(map, b)) continue;
    write_eq_band_field(map, b, kEqType, wanted.type);
    write_eq_band_field(map, b, kEqFreq, wanted.freq);
    write_eq_band_field(map, b, kEqGain, wanted.gain);
    write_eq_band_field(map, b, kEqQ, wanted.q);
    write_eq_band_field(map, b, kEqSlope, wanted.slope);
    write_eq_band_field(map, b, kEqPlace, wanted.place);
    write_eq_band_field(map, b, kEqDynThresh, wanted.dyn_thresh);
    write_eq_band_field(map, b, kEqDynRange, wanted.dyn_range);
    write_eq_band_field(map, b, kEqBypass, wanted.bypass ? 1 : 0);
    write_eq_band_field(map, b, kEqOn, 1);
    return {b + 1, {}};
  }
  return {0, std::string(kEqAllBandsInUse)};
}

bool eq_params_need_normalizing(const ParamMap& map) {
  if (map.empty() || !map.contains(std::string_view("b1_on"))) return true;
  for (std::string_view key : kLegacyKeys)
    if (map.contains(key)) return true;
  return false;
}

// Rebuilds the map from the defaults, carrying over values whose names the catalogue knows and
// dropping the rest, legacy keys included. Carried values are copied as they are, without
// clamping.
void normalize_eq_params(ParamMap& map) {
  const ParamMap old = std::move(map);
  ParamMap out = default_param_map(eq_info.params);
  for (auto& [name, value] : out)
    if (auto v = find(old, name)) value = *v;

  // Has to ask the old map, since the new one has b1_on from the defaults.
  if (!old.contains(std::string_view("b1_on"))) {
    // The oldest layout: three bells without on switches, sounding whenever they had gain.
    constexpr double kBellFreq[] = {300, 1000, 3500};
    for (std::size_t b = 0; b < 3; ++b) {
      std::string prefix = "b";
      prefix += std::to_string(b + 1);
      prefix += '_';
      const double gain = find(old, prefix + "gain").value_or(0);
      reset_eq_band(out, b, kEqBell, find(old, prefix + "freq").value_or(kBellFreq[b]));
      write_eq_band_field(out, b, kEqGain, gain);
      write_eq_band_field(out, b, kEqQ, find(old, prefix + "q").value_or(1));
      // The switch is derived from the gain: an old b2_gain of 3 gives a band that is on, while 0
      // keeps the frequency and Q but leaves it off.
      write_eq_band_field(out, b, kEqOn, std::fabs(gain) > 0.01 ? 1 : 0);
    }
  }

  for (const LegacyBand& l : kLegacy) {
    const std::string p(l.prefix);
    const auto level = find(old, p + (l.is_cut ? "_on" : "_gain"));
    const auto freq = find(old, p + "_freq");
    // With either key present the band is rebuilt, replacing anything copied into it above. A
    // frequency alone therefore gives a band that is set up but off.
    if (!level && !freq) continue;
    reset_eq_band(out, l.band, l.type, freq.value_or(l.freq));
    if (l.is_cut) {
      write_eq_band_field(out, l.band, kEqOn, level.value_or(0));
    } else {
      const double gain = level.value_or(0);
      write_eq_band_field(out, l.band, kEqGain, gain);
      write_eq_band_field(out, l.band, kEqOn, std::fabs(gain) > 0.01 ? 1 : 0);
    }
  }
  map = std::move(out);
}

// Applies the edits in the map's iteration order and returns nothing on success. An error returns
// at once with the earlier edits already written, so a caller that wants all or nothing should
// work on a copy.
std::optional<std::string> eq_set_params(ParamMap& map, const ParamMap& edits) {
  if (eq_params_need_normalizing(map)) normalize_eq_params(map);
  // Editing a band without mentioning its switch turns it on. b2_gain = 3 alone makes band 2
  // sound, while b2_gain = 3 with b2_on = 0 leaves it off. Both arrays are compared only after the
  // loop, so the order of the edits does not matter.
  std::array<bool, kEqBands> on_given{}, touched{};
  for (const auto& [name, value] : edits) {
    if (auto b = parse_band_name(name)) {
      write_eq_band_field(map, b->band, b->field, value);
      (b->field == kEqOn ? on_given : touched)[b->band] = true;
      continue;
    }
    if (const ParamSpec* row = global_row(name)) {
      // Switches and the band selector hold whole numbers and are rounded before clamping; other
      // globals keep their fractions.
      const bool whole = row->unit == "bool" || row->unit == "band";
      map.insert_or_assign(name, clamp_to(whole ? round_half_away(value) : value, row->min, row->max));
      continue;
    }
    const std::size_t cut = name.find('_');
    const LegacyBand* legacy = nullptr;
    for (const LegacyBand& l : kLegacy)
      if (cut != std::string::npos && std::string_view(name).substr(0, cut) == l.prefix) legacy = &l;
    const std::string_view suffix =
        cut == std::string::npos ? std::string_view() : std::string_view(name).substr(cut + 1);
    // The suffix must suit the filter: "hp_on" and "ls_gain" pass, "hp_gain" and "ls_on" are
    // refused.
    if (!legacy || (suffix != "freq" && suffix != (legacy->is_cut ? "on" : "gain"))) return no_such_parameter(name);

    // Handled before claiming, because switching off a filter that is not there must not take up
    // or reset a free band.
    if (suffix == "on" && !(value > 0.5)) {
      // Only one band goes off per edit: the first one of the type that is on.
      for (std::size_t b = 0; b < kEqBands; ++b) {
        if (!band_on(map, b) || band_type(map, b) != legacy->type) continue;
        write_eq_band_field(map, b, kEqOn, 0);
        break;
      }
      continue;
    }
    EqBandPick claim = claim_eq_band(map, legacy->type, legacy->band, legacy->freq);
    if (!claim.ok()) return claim.error;
    if (suffix == "freq") {
      write_eq_band_field(map, claim.band, kEqFreq, value);
    } else if (suffix == "gain") {
      write_eq_band_field(map, claim.band, kEqGain, value);
      // A gain near zero does not switch the band off; it only leaves the switch as it was. A
      // frequency edit above does not touch the switch either.
      if (std::fabs(value) > 0.01) write_eq_band_field(map, claim.band, kEqOn, 1);
    } else {
      write_eq_band_field(map, claim.band, kEqOn, 1);
    }
  }
  for (std::size_t b = 0; b < kEqBands; ++b)
    if (touched[b] && !on_given[b]) write_eq_band_field(map, b, kEqOn, 1);
  return std::nullopt;
}

// Case, spaces and punctuation are dropped before the lookup, so "High-Pass" and "high_pass" both
// become "highpass" and give 3. Table entries must therefore be lower-case letters and digits
// only, or they can never match. Unknown words give nullopt.
std::optional<std::uint8_t> parse_eq_band_type(std::string_view text) {
  static constexpr std::pair<std::string_view, std::uint8_t> kNames[] = {
      {"bell", 0},     {"peak", 0},     {"peaking", 0}, {"ls", 1},      {"lowshelf", 1}, {"hs", 2},
      {"highshelf", 2}, {"hp", 3},      {"hpf", 3},     {"highpass", 3}, {"lowcut", 3},   {"lp", 4},
      {"lpf", 4},      {"lowpass", 4},  {"highcut", 4}, {"notch", 5},   {"bp", 6},       {"bandpass", 6},
      {"tilt", 7},     {"tiltshelf", 7}};
  return look_up(lower_ascii(text, true), kNames);
}

// Only case is ignored here: "Left" gives 1, but a stray space or hyphen makes the word unknown.
std::optional<std::uint8_t> parse_eq_band_place(std::string_view text) {
  static constexpr std::pair<std::string_view, std::uint8_t> kNames[] = {
      {"stereo", 0}, {"both", 0},   {"st", 0},     {"left", 1},  {"l", 1},     {"right", 2}, {"r", 2},
      {"mid", 3},    {"m", 3},      {"center", 3}, {"centre", 3}, {"side", 4}, {"sides", 4}, {"s", 4}};
  return look_up(lower_ascii(text, false), kNames);
}

}  // namespace hm
