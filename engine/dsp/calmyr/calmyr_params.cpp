/*
 * Turns names and words into positions in calmyr_info.params and into the doubles stored for them.
 * The unit of a row decides its kind, and the kind decides how text is read: on/off words, an
 * option list or a number. An enum value is the position of its option in the list. Reading text
 * and storing are separate steps: parse_calmyr_value gives the bare value, and
 * calmyr_set_named_params limits and rounds it on the way into the map. Modulations take their own
 * path through calmyr_add_mod, which picks a matrix row and writes its parameters directly.
 */
#include "engine/dsp/calmyr/calmyr_params.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/dsp/calmyr/calmyr_words.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

using Options = std::span<const std::string_view>;

// In all these lists the position of a word is the stored value, so "low" is 1 for priority.
// Reordering a list or inserting into it changes what stored values mean.
constexpr std::string_view kVoicing[] = {"mono", "duo"};
constexpr std::string_view kPriority[] = {"last", "low", "high"};
constexpr std::string_view kGlideMode[] = {"always", "legato"};
constexpr std::string_view kGlideCurve[] = {"linear", "exponential"};
constexpr std::string_view kEnvTrigger[] = {"retrigger", "legato"};
// "variable" has to stay last, because osc3_wave takes the first six entries and so leaves it out.
constexpr std::string_view kWaves[] = {"triangle", "sharktooth", "saw", "square", "wide_pulse", "narrow_pulse",
                                       "variable"};
constexpr std::string_view kFootage[] = {"32", "16", "8", "4", "2"};
constexpr std::string_view kSubOctave[] = {"-1", "-2"};
constexpr std::string_view kSubWave[] = {"square", "sine"};
constexpr std::string_view kNoise[] = {"white", "pink"};
constexpr std::string_view kSlope[] = {"6", "12", "18", "24"};
constexpr std::string_view kKeytrack[] = {"off", "third", "two_thirds", "full"};
constexpr std::string_view kLfoShape[] = {"triangle", "square", "saw_up", "saw_down", "sine", "sample_hold",
                                          "smooth_random"};
constexpr std::string_view kSync[] = {"off", "4/1", "2/1", "1/1", "1/2", "1/4d", "1/4",
                                      "1/4t", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};
// "none" has to stay first here and in kDestination, since mod_row_free reads 0 in either place as
// an unused matrix row.
constexpr std::string_view kSource[] = {"none",     "lfo1",     "lfo2",     "osc3",     "filter_env", "amp_env",
                                        "noise",    "velocity", "keytrack", "modwheel", "aftertouch"};
constexpr std::string_view kDestination[] = {"none", "pitch", "osc2_pitch", "cutoff", "resonance",
                                             "wave", "pwm",   "amp",        "drive"};
constexpr std::string_view kArpMode[] = {"up", "down", "up_down", "order", "random"};
constexpr std::string_view kRate[] = {"1/4", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};

struct NamedOptions {
  std::string_view name;
  Options options;
};

// Rows recognised by their whole name before the name endings below are tried.
constexpr NamedOptions kByName[] = {
    {"voicing", kVoicing},         {"priority", kPriority},
    {"glide_mode", kGlideMode},    {"glide_curve", kGlideCurve},
    {"env_trigger", kEnvTrigger},  {"sub_octave", kSubOctave},
    {"sub_wave", kSubWave},        {"noise_type", kNoise},
    {"slope", kSlope},             {"keytrack", kKeytrack},
    {"arp_mode", kArpMode},        {"arp_rate", kRate},
    {"seq_rate", kRate},           {"delay_sync", kSync},
    {"osc3_wave", Options(kWaves).first(6)},
};
// Some names in kByName also end in one of these. sub_wave would get the seven oscillator waves
// instead of "square" and "sine" if endings were tried first.
constexpr NamedOptions kByEnding[] = {
    {"_wave", kWaves}, {"_octave", kFootage}, {"_shape", kLfoShape},
    {"_sync", kSync},  {"_src", kSource},     {"_dst", kDestination},
};

// The unit is tested before the name, so a row that isn't an enum gets no list even if its name
// ends in "_sync" or "_wave".
std::optional<Options> choose_options(const ParamSpec& row) {
  if (row.unit != "enum") return std::nullopt;
  for (const auto& [name, options] : kByName)
    if (row.name == name) return options;
  for (const auto& [ending, options] : kByEnding)
    if (row.name.ends_with(ending)) return options;
  return std::nullopt;
}

// Built once, on the first call, after which a lookup is plain indexing. The spans point at the
// constant arrays above and stay valid for the whole run.
const std::array<std::optional<Options>, kCalmyrParamCount>& option_table() {
  static const auto table = [] {
    std::array<std::optional<Options>, kCalmyrParamCount> t{};
    for (std::size_t row = 0; row < kCalmyrParamCount; ++row) t[row] = choose_options(calmyr_info.params[row]);
    return t;
  }();
  return table;
}

using NameIndex = std::unordered_map<std::string_view, std::size_t>;

// The keys are views of the names held in calmyr_info, not copies, so a lookup needs no temporary
// string and the names must stay where they are.
const NameIndex& name_index() {
  static const NameIndex index = [] {
    NameIndex map;
    map.reserve(kCalmyrParamCount);
    for (std::size_t row = 0; row < kCalmyrParamCount; ++row) map.emplace(calmyr_info.params[row].name, row);
    return map;
  }();
  return index;
}

std::string joined(Options options) {
  std::string out;
  for (std::string_view o : options) {
    if (!out.empty()) out += ", ";
    out += o;
  }
  return out;
}

// Builds the error for an unknown name in three stages: rows whose name contains the asked text,
// then rows of the same section, then a fixed summary of the sections.
std::string unknown_name_text(std::string_view name) {
  const std::string q = keep_word_characters(to_lower_unicode(name));
  std::string candidates;
  std::size_t count = 0;
  const auto offer = [&](std::string_view row_name) {
    // The count goes on past 16 while the list stops there; later only zero or not zero matters.
    if (count++ >= 16) return;
    if (!candidates.empty()) candidates += ", ";
    candidates += row_name;
  };
  if (!q.empty())
    for (const ParamSpec& row : calmyr_info.params) {
      std::string flat(row.name);
      // Underscores are taken out of the row name so that they don't stand between a run-together
      // spelling and its match: "arpmode" is found in "arp_mode".
      std::erase(flat, '_');
      if (flat.find(q) != std::string::npos) offer(row.name);
    }
  // Nothing contains the name: offer its section, the step rows left out as they would bury it.
  const std::string_view prefix = name.substr(0, name.find('_'));
  if (count == 0 && !prefix.empty())
    for (const ParamSpec& row : calmyr_info.params)
      if (row.name.starts_with(prefix) && !row.name.starts_with("seq_s")) offer(row.name);
  std::string text = "Calmyr has no parameter '" + echoed_text(name) + "'. ";
  if (count > 0) return text + "Close: " + candidates;
  return text +
         "Sections: osc1-3_*, osc2_sync, osc3_lfo, sub_*, noise_type, mix_*, feedback, cutoff, resonance, slope, "
         "drive, keytrack, env_amount, fenv_*, aenv_*, lfo1-2_*, mod1-6_*, glide_*, voicing, arp_*, seq_*, "
         "out_drive, delay_*, spring_*";
}

// This must follow any change to the row order before the matrix. Matrix row n, counted from 0,
// starts at 67 + 4 * n, so the six rows cover 67 to 90 as source, destination, amount and wheel.
constexpr std::size_t kModRow1 = 67;  // mod1_src; each matrix row is four parameters

// A parameter absent from the map counts as its default, so a map holding only some of the rows
// works too.
double value_or_default(const ParamMap& params, std::size_t row) {
  const ParamSpec& spec = calmyr_info.params[row];
  return param_or(params, spec.name, spec.default_value);
}

// One zero among source, destination and amount is enough. A row set from lfo1 to cutoff with
// amount 0 is therefore free and may be taken over.
bool mod_row_free(const ParamMap& params, std::size_t first) {
  return value_or_default(params, first) == 0.0 || value_or_default(params, first + 1) == 0.0 ||
         value_or_default(params, first + 2) == 0.0;
}

}  // namespace

ParamKind calmyr_param_kind(std::size_t row) {
  const std::string_view unit = calmyr_info.params[row].unit;
  if (unit == "st" || unit == "oct" || unit == "steps") return ParamKind::Stepped;
  if (unit == "bool") return ParamKind::Bool;
  if (unit == "enum") return ParamKind::Enum;
  return ParamKind::Continuous;
}

std::optional<std::span<const std::string_view>> calmyr_enum_options(std::size_t row) {
  return option_table()[row];
}

std::optional<std::size_t> calmyr_param_index(std::string_view name) {
  const NameIndex& index = name_index();
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// The first matching option wins and its position is returned as a double: "pink" for noise_type
// gives 1. The row name goes to choice_word as well, so a word can be read according to its row.
Checked<double> parse_calmyr_choice(std::size_t row, std::string_view text) {
  const ParamSpec& spec = calmyr_info.params[row];
  const auto options = calmyr_enum_options(row);
  if (!options) return Checked<double>::fail("'" + std::string(spec.name) + "' is a number, not a named choice");
  std::string word = choice_word(spec.name, text);
  for (std::size_t i = 0; i < options->size(); ++i)
    if (option_matches((*options)[i], word)) return {static_cast<double>(i), {}};
  return Checked<double>::fail("'" + echoed_text(text) + "' is not a choice for " + std::string(spec.name) +
                               ". Use one of: " + joined(*options));
}

// An empty result means an unknown name, while a Checked holding an error means a known name with
// unreadable text. Callers have to test both levels.
std::optional<Checked<double>> parse_calmyr_value(std::string_view name, std::string_view text) {
  const auto row = calmyr_param_index(name);
  if (!row) return std::nullopt;
  switch (calmyr_param_kind(*row)) {
    case ParamKind::Bool: {
      const std::string word = keep_word_characters(to_lower_unicode(text));
      if (word == "1" || word == "on" || word == "yes" || word == "true") return Checked<double>{1.0, {}};
      if (word == "0" || word == "off" || word == "no" || word == "false") return Checked<double>{0.0, {}};
      return Checked<double>::fail(std::string(name) + " is on/off");
    }
    case ParamKind::Enum:
      return parse_calmyr_choice(*row, text);
    default:
      if (auto number = read_unit_number(text)) return Checked<double>{*number, {}};
      return Checked<double>::fail(std::string(name) + " needs a number");
  }
}

std::optional<std::string> calmyr_set_named_params(ParamMap& target, const ParamMap& edits) {
  for (const auto& [name, value] : edits) {
    const auto row = calmyr_param_index(name);
    if (!row) return unknown_name_text(name);
    // This comes before the limiting, because NaN compares false with both bounds and has no place
    // in the range.
    if (!std::isfinite(value)) return name + " must be a finite number";
    const ParamSpec& spec = calmyr_info.params[*row];
    // Limiting comes before rounding. On a stepped row from 0 to 6, 9.7 becomes 6 and 2.5 becomes
    // 3; with whole-number bounds the rounding can't leave the range again.
    double v = clamp_to(value, spec.min, spec.max);
    if (calmyr_param_kind(*row) != ParamKind::Continuous) v = round_half_away(v);
    target.insert_or_assign(name, v);
  }
  return std::nullopt;
}

// Everything that can fail is checked before the first store, so a returned error means params is
// unchanged.
std::optional<std::string> calmyr_add_mod(ParamMap& params, const Json& mod) {
  // Gives null for anything but an object with a string under the key. The two early returns
  // therefore also ensure that mod is an object by the time "amount" and "wheel" are looked up.
  const auto text_field = [&](const char* key) -> const Json* {
    if (!mod.is_object()) return nullptr;
    auto it = mod.find(key);
    return it != mod.end() && it->is_string() ? &*it : nullptr;
  };
  const Json* from = text_field("from");
  if (!from) return "each mod needs 'from'";
  const Json* to = text_field("to");
  if (!to) return "each mod needs 'to'";
  // The first matrix row stands in for all six here, as their sources share one option list and
  // their destinations another.
  const Checked<double> source = parse_calmyr_choice(kModRow1, from->get_ref<const std::string&>());
  if (!source.ok()) return source.error;
  const Checked<double> destination = parse_calmyr_choice(kModRow1 + 1, to->get_ref<const std::string&>());
  if (!destination.ok()) return destination.error;
  auto amount_it = mod.find("amount");
  if (amount_it == mod.end() || !amount_it->is_number()) return "each mod needs 'amount' (-1 to 1)";
  auto wheel_it = mod.find("wheel");
  const bool has_wheel = wheel_it != mod.end() && wheel_it->is_boolean();

  // All six rows are searched for the same pair before a free one is considered. Taking the first
  // free row at once could enter a pair a second time when its own row comes later.
  std::optional<std::size_t> first;
  for (std::size_t n = 0; n < 6 && !first; ++n) {
    const std::size_t at = kModRow1 + 4 * n;
    if (value_or_default(params, at) == *source.value && value_or_default(params, at + 1) == *destination.value)
      first = at;
  }
  for (std::size_t n = 0; n < 6 && !first; ++n)
    if (mod_row_free(params, kModRow1 + 4 * n)) first = kModRow1 + 4 * n;
  if (!first) return "all six modulation rows are in use; set one's amount to 0 to free it";

  const double amount = clamp_to(amount_it->get<double>(), -1.0, 1.0);
  const auto store = [&](std::size_t offset, double v) {
    params.insert_or_assign(std::string(calmyr_info.params[*first + offset].name), v);
  };
  // Clearing all four parameters, not just the amount, leaves no old source, destination or wheel
  // flag for the next modulation placed here.
  if (amount == 0.0) {
    for (std::size_t k = 0; k < 4; ++k) store(k, 0.0);
    return std::nullopt;
  }
  store(0, *source.value);
  store(1, *destination.value);
  store(2, amount);
  // Without a boolean "wheel" the stored flag isn't touched, so a new amount for an existing pair
  // keeps its wheel setting.
  if (has_wheel) store(3, wheel_it->get<bool>() ? 1.0 : 0.0);
  return std::nullopt;
}

}  // namespace hm
