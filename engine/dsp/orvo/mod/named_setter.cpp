/*
 * Resolves parameter names, option words and number texts against OrvoParamTable and writes the
 * results into a sparse map. orvo_param_from_text picks a reading by the row's kind and hands enum
 * words to orvo_option_index; it only parses. Clamping, rounding and storing belong to
 * orvo_set_named_params, which orvo_fx_set_params wraps to fill in defaults. Option words and
 * aliases meet in the form made by orvo_normalised_key, while parameter names must match exactly.
 * Failures come back as message text.
 */
#include "engine/dsp/orvo/mod/named_setter.h"

#include <cmath>
#include <vector>

#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Long option lists are not spelled out in a message: they point to the listing instead.
constexpr std::size_t kLongOptionList = 41;
// Caps the suggestions after a wrong name: a bare "osc" alone matches the 54 oscillator rows.
constexpr std::size_t kCloseNamesShown = 24;

// Both sides are written as normalised keys, since they are compared with normalised text: "sawup"
// stands for the option "saw_up", and "21" for "2/1".
struct Alias {
  std::string_view from, to;
};

// Settles words that would be ambiguous as partial matches: "lp" is found in both lp12 and lp24.
constexpr Alias kFilterTypeAliases[] = {
    {"lp", "lp12"},      {"lpf", "lp12"},     {"lowpass", "lp12"}, {"lowpass12", "lp12"}, {"lp4", "lp24"},
    {"lowpass24", "lp24"}, {"hp", "hp12"},    {"hpf", "hp12"},     {"highpass", "hp12"},  {"highpass12", "hp12"},
    {"highpass24", "hp24"}, {"bp12", "bp"},   {"bandpass", "bp"},  {"moog", "ladder"},    {"ladder24", "ladder"},
    {"vowel", "formant"}};
// An alias also overrides a partial match: "random" would otherwise pick smooth_random, the only
// option containing it.
constexpr Alias kShapeAliases[] = {
    {"tri", "triangle"}, {"saw", "sawup"}, {"ramp", "sawup"}, {"rampup", "sawup"}, {"rampdown", "sawdown"},
    {"pulse", "square"}, {"step", "steps"}, {"drawn", "steps"}, {"custom", "steps"}, {"noise", "smoothrandom"},
    {"smooth", "smoothrandom"}, {"sh", "samplehold"}, {"random", "samplehold"}, {"sampleandhold", "samplehold"},
    {"samplehold", "samplehold"}};
constexpr Alias kSyncAliases[] = {{"0", "off"},  {"none", "off"}, {"free", "off"}, {"bar", "11"},
                                  {"1bar", "11"}, {"2bar", "21"}, {"2bars", "21"}, {"4bar", "41"},
                                  {"4bars", "41"}};
constexpr Alias kSourceAliases[] = {
    {"at", "aftertouch"}, {"pressure", "aftertouch"}, {"mw", "modwheel"}, {"mod", "modwheel"},
    {"wheel", "modwheel"}, {"pb", "pitchbend"}, {"bend", "pitchbend"}, {"vel", "velocity"},
    {"key", "keytrack"}, {"note", "keytrack"}, {"keytracking", "keytrack"}, {"rand", "random"},
    {"ampenv", "env1"}};
constexpr Alias kDestinationAliases[] = {{"res", "filter1res"},  {"resonance", "filter1res"},
                                         {"cutoff", "filter1cutoff"}, {"level", "leveldb"},
                                         {"volume", "leveldb"},   {"vibrato", "fine"}};
// "bend" needs its entry because it is part of both bend_plus and bend_minus.
constexpr Alias kWarpAliases[] = {{"pd", "phasedist"}, {"phasedistortion", "phasedist"}, {"bend", "bendplus"},
                                  {"am", "ring"}};

// Chooses by the shape of the row name. fx_filter_type begins with "fx", so it does not get the
// voice filters' aliases; an empty span means the typed word is matched as it stands.
std::span<const Alias> aliases_of(std::string_view name) {
  if (name.starts_with("filter") && name.ends_with("_type")) return kFilterTypeAliases;
  if (name.ends_with("_shape")) return kShapeAliases;
  if (name.ends_with("_sync") || name == "fx_gate_rate" || name == "fx_pump_rate") return kSyncAliases;
  if (name.starts_with("mod") && (name.ends_with("_src") || name.ends_with("_via"))) return kSourceAliases;
  if (name.starts_with("mod") && name.ends_with("_dst")) return kDestinationAliases;
  if (name.ends_with("_warp")) return kWarpAliases;
  return {};
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// Tries rows whose normalised name contains the whole typed word ("cutoff" finds three), then rows
// sharing the part before the first underscore ("osc1_volume" lists the osc1 rows), and last names
// the sections. A prefix under three letters is not tried, as "fx" would match the entire rack.
std::string unknown_name_message(std::string_view name) {
  std::vector<std::string_view> close;
  const std::string key = orvo_normalised_key(name);
  // An empty key is found in every string, so without this test a name of pure punctuation would
  // suggest the whole table.
  if (!key.empty())
    for (const ParamSpec& spec : OrvoParamTable)
      if (orvo_normalised_key(spec.name).find(key) != std::string::npos) close.push_back(spec.name);
  if (close.empty()) {
    const std::string_view prefix = name.substr(0, name.find('_'));
    // The step rows would crowd out the LFO's own settings.
    if (prefix.size() >= 3)
      for (const ParamSpec& spec : OrvoParamTable)
        if (spec.name.substr(0, spec.name.find('_')) == prefix && spec.name.find("_s1") == std::string_view::npos)
          close.push_back(spec.name);
  }
  std::string head = "Orvo has no parameter '" + echoed_text(name) + "'. ";
  if (close.empty())
    return head +
           "Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, mod1-32_*, macro1-4, fx_<unit>_* "
           "(fx_params all=true lists everything)";
  if (close.size() > kCloseNamesShown) close.resize(kCloseNamesShown);
  return head + "Close: " + joined(close);
}

// Screens characters only. Empty text and a lone "e" pass, and parse_number decides whether they
// are numbers.
bool is_plain_number_text(std::string_view t) {
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
  return true;
}

}  // namespace

std::string orvo_normalised_key(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// `target` and `edits` must be different maps, because storing a default erases from `target`
// while `edits` is being walked.
std::optional<std::string> orvo_set_named_params(ParamMap& target, const ParamMap& edits) {
  for (const auto& [name, value] : edits) {
    const auto row = orvo_param_index(name);
    if (!row) return unknown_name_message(name);
    // Tested before the clamp, which would turn an infinity into an ordinary limit and hide the
    // bad input.
    if (!std::isfinite(value)) return name + " must be a finite number";
    const ParamSpec& spec = OrvoParamTable[*row];
    const ParamKind kind = orvo_param_kind(*row);
    // For voices (1 to 32), 40.2 becomes 32. The limits of the rounded kinds are whole numbers, so
    // rounding afterwards cannot leave the range.
    double v = clamp_to(value, spec.min, spec.max);
    if (kind != ParamKind::Continuous) v = round_half_away(v);
    // A row's maximum may exceed its list: the mod destination rows allow 255, so 200 is lowered
    // to the last option's index.
    if (kind == ParamKind::Enum)
      if (auto options = orvo_enum_options(*row)) v = std::min(v, static_cast<double>(options->size() - 1));
    // Compared after rounding, so 12.3 voices counts as the default 12 and removes the entry.
    if (v == spec.default_value) {
      if (auto it = target.find(name); it != target.end()) target.erase(it);
    } else {
      target.insert_or_assign(name, v);
    }
  }
  return std::nullopt;
}

std::optional<std::string> orvo_fx_set_params(ParamMap& target, const ParamMap& edits) {
  // The error is held, not returned at once, so the map is filled with defaults even after a
  // failed edit.
  auto error = orvo_set_named_params(target, edits);
  for (const ParamSpec& spec : OrvoParamTable)
    if (target.find(spec.name) == target.end()) target.emplace(std::string(spec.name), spec.default_value);
  return error;
}

// `row` must be a valid table index, since the name is read before any range check. The text is
// matched as a word and not read as an index: "2" for mode gives the message.
std::variant<std::size_t, std::string> orvo_option_index(std::size_t row, std::string_view text) {
  const std::string_view row_name = OrvoParamTable[row].name;
  const auto options = orvo_enum_options(row);
  if (!options) return "'" + std::string(row_name) + "' is a number, not a named choice";
  std::string key = orvo_normalised_key(text);
  for (const Alias& a : aliases_of(row_name))
    if (key == a.from) {
      // The sub oscillator's only saw is plain "saw".
      key = row_name == "sub_shape" && a.to == "sawup" ? "saw" : a.to;
      break;
    }
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < options->size(); ++i) {
    const std::string option = orvo_normalised_key((*options)[i]);
    // An exact match wins over earlier partial ones: "1/4" becomes "14", first meets "1/4d" as a
    // candidate, then returns "1/4" at index 7.
    if (option == key) return i;
    if (!key.empty() && option.find(key) != std::string::npos) candidates.push_back(i);
  }
  // A single partial match is accepted: "quant" gives quantize, index 9 of the warp list.
  if (candidates.size() == 1) return candidates.front();
  std::string head = "'" + echoed_text(text) + "' is not a choice for " + std::string(row_name) + ". ";
  std::vector<std::string_view> listed;
  // Short lists are shown whole. A long one shows just the partial matches, or names the listing
  // command when there are none.
  if (options->size() < kLongOptionList) {
    listed.assign(options->begin(), options->end());
  } else if (!candidates.empty()) {
    for (std::size_t i : candidates) listed.push_back((*options)[i]);
  } else {
    return head + (row_name.ends_with("_table") ? "See synth_tables" : "See fx_params with all=true");
  }
  return head + "Use one of: " + joined(listed);
}

std::optional<std::variant<double, std::string>> orvo_param_from_text(std::string_view name, std::string_view text) {
  const auto row = orvo_param_index(name);
  if (!row) return std::nullopt;
  switch (orvo_param_kind(*row)) {
    case ParamKind::Bool: {
      // Normalising makes "ON" and "On" equal, but "1.0" becomes "10" and is refused.
      const std::string key = orvo_normalised_key(text);
      if (key == "1" || key == "on" || key == "yes" || key == "true") return 1.0;
      if (key == "0" || key == "off" || key == "no" || key == "false") return 0.0;
      return std::string(name) + " is on/off";
    }
    case ParamKind::Enum: {
      auto index = orvo_option_index(*row, text);
      if (auto* i = std::get_if<std::size_t>(&index)) return static_cast<double>(*i);
      return std::get<std::string>(std::move(index));
    }
    case ParamKind::Stepped:
    case ParamKind::Continuous:
      break;
  }
  // The number is returned as typed, so "2.6" for a stepped row stays 2.6 until
  // orvo_set_named_params rounds it.
  const std::string_view t = trim_unicode(text);
  // Only plain decimal numbers: "inf" and "nan" are words here, not values.
  if (is_plain_number_text(t))
    if (auto v = parse_number(t)) return *v;
  return std::string(name) + " needs a number";
}

}  // namespace hm
