/*
 * Turns loosely typed text into the fixed keys of a drum kit: a parameter's row in PadParamTable,
 * a drum role's index, or the note of a pad in a given kit. Text is trimmed and lower-cased, then
 * compared exactly with constant tables, where aliases lead to the canonical name. Pad lookup
 * builds on the number parser and the role guess, and tries the stricter readings before the
 * looser ones. No state is kept between calls, and text that matches nothing gives an empty
 * optional.
 */
#include "engine/dsp/druvon/pad_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/dsp/druvon/rows.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// Keys are compared with folded text, so they must be lower case. The replacement must be spelled
// exactly as the name in PadParamTable, or the alias resolves to nothing. Aliases are not chained:
// the lookup replaces the name once and stops.
constexpr std::pair<std::string_view, std::string_view> kParamAliases[] = {
    {"gain", "level_db"}, {"level", "level_db"}, {"volume", "level_db"}, {"gain_db", "level_db"},
    {"volume_db", "level_db"},
    {"st", "tune_st"}, {"tune", "tune_st"}, {"pitch", "tune_st"}, {"semitones", "tune_st"},
    {"fine", "cents"},
    {"start", "start_ms"}, {"offset", "start_ms"}, {"start_offset", "start_ms"},
    {"attack", "attack_ms"}, {"hold", "hold_ms"}, {"decay", "decay_ms"}, {"length", "decay_ms"},
    {"release", "release_ms"}, {"mode", "gated"}, {"gate", "gated"},
    {"lp", "lowpass_hz"}, {"lpf", "lowpass_hz"}, {"cutoff", "lowpass_hz"}, {"lowpass", "lowpass_hz"},
    {"low_pass", "lowpass_hz"},
    {"hp", "highpass_hz"}, {"hpf", "highpass_hz"}, {"low_cut", "highpass_hz"},
    {"highpass", "highpass_hz"}, {"high_pass", "highpass_hz"},
    {"q", "resonance"}, {"res", "resonance"},
    {"sat", "drive"}, {"dirt", "drive"}, {"saturation", "drive"},
    {"vel", "vel_sens"}, {"velocity", "vel_sens"}, {"velocity_sensitivity", "vel_sens"},
    {"choke_group", "choke"},
    {"send", "room"}, {"reverb", "room"}, {"room_send", "room"},
    {"bass", "eq_low_db"}, {"low_shelf", "eq_low_db"},
    {"air", "eq_high_db"}, {"treble", "eq_high_db"}, {"high_shelf", "eq_high_db"},
    {"threshold", "comp_threshold_db"}, {"comp_threshold", "comp_threshold_db"},
    {"comp", "comp_ratio"}, {"ratio", "comp_ratio"},
    {"comp_attack", "comp_attack_ms"}, {"comp_release", "comp_release_ms"},
    {"makeup", "comp_makeup_db"}, {"comp_makeup", "comp_makeup_db"},
    {"punch", "trans_attack_db"}, {"transient", "trans_attack_db"},
    {"transient_attack", "trans_attack_db"},
    {"ring", "trans_sustain_db"}, {"transient_sustain", "trans_sustain_db"},
    {"character", "sat_type"}, {"saturation_type", "sat_type"},
    {"rr", "hit"}, {"one_hit", "hit"}, {"round_robin", "hit"}, {"sample_pick", "hit"},
};
// The array takes its size from its entries, so adding or dropping an alias stops the build until
// this number is changed too.
static_assert(std::size(kParamAliases) == 66);

// The position here is the role index that guess_drum_role returns and that callers apply to
// drum_roles(), so reordering changes what an index means. The ids must match the role names in
// the two tables below, and the number is the note find_pad looks for.
constexpr std::array<DrumRole, 12> kDrumRoles{{
    {"kick", "Kick", 36},
    {"snare", "Snare", 38},
    {"clap", "Clap", 39},
    {"rim", "Rim", 37},
    {"hat", "Closed Hat", 42},
    {"open_hat", "Open Hat", 46},
    {"tom_low", "Low Tom", 41},
    {"tom_mid", "Mid Tom", 45},
    {"tom_high", "High Tom", 48},
    {"crash", "Crash", 49},
    {"ride", "Ride", 51},
    {"perc", "Perc", 56},
}};

// The role General MIDI gives notes 35..59 ("" for none).
constexpr std::string_view kGmRoles[] = {
    "kick",     "kick",     "rim",      "snare", "clap",     "snare", "tom_low", "hat",
    "tom_low",  "hat",      "tom_mid",  "open_hat", "tom_mid", "tom_high", "crash", "tom_high",
    "ride",     "",         "ride",     "",      "",         "perc",  "crash",   "",
    "ride",
};

// Keys use underscores because guess_drum_role turns spaces and hyphens into them before
// comparing.
constexpr std::pair<std::string_view, std::string_view> kRoleAbbreviations[] = {
    {"bd", "kick"}, {"bass_drum", "kick"}, {"kick_drum", "kick"},
    {"sd", "snare"}, {"sn", "snare"},
    {"cp", "clap"}, {"claps", "clap"},
    {"rs", "rim"}, {"rimshot", "rim"}, {"sidestick", "rim"}, {"side_stick", "rim"},
    {"ch", "hat"}, {"hh", "hat"}, {"hats", "hat"}, {"hihat", "hat"}, {"hi_hat", "hat"},
    {"closed_hat", "hat"}, {"closed_hihat", "hat"}, {"closed_hi_hat", "hat"},
    {"oh", "open_hat"}, {"open", "open_hat"}, {"open_hihat", "open_hat"},
    {"open_hi_hat", "open_hat"},
    {"lt", "tom_low"}, {"tom", "tom_low"}, {"low_tom", "tom_low"}, {"floor_tom", "tom_low"},
    {"mt", "tom_mid"}, {"mid_tom", "tom_mid"},
    {"ht", "tom_high"}, {"hi_tom", "tom_high"}, {"high_tom", "tom_high"},
    {"cr", "crash"}, {"cymbal", "crash"},
    {"rd", "ride"},
    {"conga", "perc"}, {"cowbell", "perc"}, {"percussion", "perc"},
};

// A kit without a pad on the first note may have its drum on the second.
constexpr std::pair<std::uint8_t, std::uint8_t> kGmAlternatives[] = {
    {35, 36}, {40, 38}, {43, 41}, {44, 42}, {47, 45}, {50, 48}, {53, 51}, {57, 49}, {59, 51},
};

std::string folded(std::string_view text) { return to_lower_unicode(trim_unicode(text)); }

// Exact match: the id must already be folded.
std::optional<std::size_t> role_by_id(std::string_view id) {
  for (std::size_t i = 0; i < kDrumRoles.size(); ++i)
    if (kDrumRoles[i].id == id) return i;
  return std::nullopt;
}

}  // namespace

// Aliases are tried before the row names, so an alias spelled like a row would hide that row.
// Separators stay as typed: "low_pass" becomes "lowpass_hz", but "low pass" is not converted.
std::optional<std::size_t> pad_param_index(std::string_view text) {
  std::string name = folded(text);
  for (const auto& [alias, row_name] : kParamAliases)
    if (name == alias) {
      name = row_name;
      break;
    }
  for (std::size_t i = 0; i < PadParamTable.size(); ++i)
    if (PadParamTable[i].name == name) return i;
  return std::nullopt;
}

std::span<const DrumRole> drum_roles() { return kDrumRoles; }

// Accepts decimal digits with at most one leading plus: "+36" gives 36, while "+", "-1" and " 36"
// give none. Callers trim first.
std::optional<std::uint8_t> pad_number(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps the value from overflowing however long the text is: "808"
    // passes at 80 and is refused at 808.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::string separators_to_spaces(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '-', ' ');
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::optional<std::size_t> guess_drum_role(std::string_view text) {
  std::string t = folded(text);
  // A number is read only as a note, never as a name: "42" takes entry 7, "hat", while 60 or an
  // entry left empty ends with no role.
  if (const auto n = pad_number(t)) {
    if (*n < 35 || *n > 59) return std::nullopt;
    const std::string_view role = kGmRoles[*n - 35];
    return role.empty() ? std::nullopt : role_by_id(role);
  }
  // After this "Closed-Hat" has become "closed_hat", which the abbreviations map to "hat", index
  // 4.
  std::replace(t.begin(), t.end(), ' ', '_');
  std::replace(t.begin(), t.end(), '-', '_');
  for (const auto& [abbreviation, role] : kRoleAbbreviations)
    if (t == abbreviation) {
      t = role;
      break;
    }
  for (std::size_t i = 0; i < kDrumRoles.size(); ++i) {
    std::string label = to_lower_unicode(kDrumRoles[i].label);
    std::replace(label.begin(), label.end(), ' ', '_');
    if (kDrumRoles[i].id == t || label == t) return i;
  }
  return std::nullopt;
}

// Returns the note of a pad the kit really has. Where several pads match by name or group, the
// first in kit order wins.
std::optional<std::uint8_t> find_pad(const KitManifest& kit, std::string_view text) {
  const std::string reference = folded(text);
  auto pad_on = [&](std::uint8_t note) -> std::optional<std::uint8_t> {
    for (const PadDef& p : kit.pads)
      if (p.note == note) return note;
    return std::nullopt;
  };
  // A reference that parses as a number ends here and is never compared with pad names. The
  // substitutes work one way: 35 falls back to 36, but 36 does not fall back to 35. "808" is too
  // large to parse, so it goes on to the names.
  if (const auto n = pad_number(reference)) {
    if (auto found = pad_on(*n)) return found;
    for (const auto& [from, to] : kGmAlternatives)
      if (from == *n) return pad_on(to);
    return std::nullopt;
  }
  // Both sides lose case and separators, so "low_tom" finds a pad named "Low-Tom". A full name
  // match comes before the role guess, so a pad named "Snare" is found on whatever note it sits.
  const std::string key = separators_to_spaces(reference);
  for (const PadDef& p : kit.pads)
    if (separators_to_spaces(to_lower_unicode(p.name)) == key) return p.note;
  // A role without a pad on its usual note is no failure; the search goes on to partial names.
  if (const auto role = guess_drum_role(reference))
    if (auto found = pad_on(kDrumRoles[*role].note)) return found;
  // Last, because a partial match is the loosest: "hat" would also match "Open Hat", so the role's
  // note 42 has to be tried before it.
  for (const PadDef& p : kit.pads)
    if (separators_to_spaces(to_lower_unicode(p.name)).find(key) != std::string::npos ||
        p.group == key)
      return p.note;
  return std::nullopt;
}

}  // namespace hm
