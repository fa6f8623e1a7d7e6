/*
 * Turns a parameter map into readable text, packed into one JSON object. The patch function wraps
 * the map in a Reader and passes it to one helper per section; each helper looks up rows by name
 * and returns a string or an array of strings. Parts that are switched off or at zero are mostly
 * left out, so the text stays short. The modulation helper must run before the LFO helper, because
 * it marks which LFOs are worth describing. No state is kept between calls.
 */
#include "engine/dsp/calmyr/calmyr_describe.h"

#include <cmath>
#include <vector>

#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/dsp/calmyr/step_pattern.h"
#include "engine/util/number_text.h"

namespace hm {
namespace {

// Reads rows by name, an absent name taking its row's default.
class Reader {
 public:
  // Keeps a reference, not a copy, so the map must outlive the Reader.
  explicit Reader(const ParamMap& params) : params_(params) {}

  // A value found in the map is returned as it is, even when it is out of range or NaN, so callers
  // do their own checks. A name that is neither in the map nor a known row reads as 0.
  double operator()(std::string_view name) const {
    if (auto it = params_.find(name); it != params_.end()) return it->second;
    auto row = calmyr_param_index(name);
    return row ? calmyr_info.params[*row].default_value : 0.0;
  }

  // The option word of an enum row: rounded half away from zero, below zero counts as the first
  // option, past the list "?".
  std::string word(std::string_view name) const {
    // An unknown name and a row without options both end as "?", so a misspelt name shows up in
    // the text instead of failing.
    auto row = calmyr_param_index(name);
    auto options = row ? calmyr_enum_options(*row) : std::nullopt;
    if (!options) return "?";
    const double v = std::round((*this)(name));
    // NaN is the one value unequal to itself. It has to be caught here, since both comparisons
    // below are false for it and it would reach the cast.
    if (v != v) return "?";
    const double index = v < 0 ? 0.0 : v;
    // Compared as a double before the cast, because converting an infinite or too large double to
    // an integer is undefined. With four options, 3.4 rounds to 3 and gives the last one, while
    // 3.5 rounds to 4 and gives "?".
    if (index >= static_cast<double>(options->size())) return "?";
    return std::string((*options)[static_cast<std::size_t>(index)]);
  }

  std::string two(std::string_view name) const { return two_decimals((*this)(name)); }

  static std::string two_decimals(double v) { return format_fixed(v, 2); }
  static std::string whole(double v) { return format_fixed(v, 0); }
  // Only the plus is added, as the text of a negative number already carries its minus: 7 becomes
  // "+7" and -9 stays "-9".
  static std::string signed_text(std::string text, double v) { return (v >= 0 ? "+" : "") + text; }

  // Whole milliseconds below one second, seconds with two decimals from there on: 320 gives "320
  // ms" and 1500 gives "1.50 s".
  static std::string time_text(double ms) {
    if (ms < 1000) return whole(ms) + " ms";
    return two_decimals(ms / 1000) + " s";
  }
  // The same split at 1000 as for times: 800 gives "800 Hz" and 2400 gives "2.40 kHz".
  static std::string frequency_text(double hz) {
    if (hz < 1000) return whole(hz) + " Hz";
    return two_decimals(hz / 1000) + " kHz";
  }

 private:
  const ParamMap& params_;
};

// Builds the row names from the oscillator number, so n must be 1, 2 or 3. The wave, octave and
// level are always written; the other parts appear only when they matter.
std::string oscillator_text(const Reader& r, int n) {
  const std::string p = "osc" + std::to_string(n) + "_";
  std::string t = "osc" + std::to_string(n) + " " + r.word(p + "wave") + " " + r.word(p + "octave") + "'";
  // Only waves from option index 3 upward have their shape written; for the first three it is left
  // out.
  if (r(p + "wave") >= 3) t += " shape " + r.two(p + "shape");
  // An offset of zero is skipped. A semi value of 7 adds " +7 st", and a fine value of -9 adds "
  // -9 ct".
  if (const double semi = r(p + "semi"); semi != 0) t += " " + Reader::signed_text(format_plain(semi), semi) + " st";
  if (const double fine = r(p + "fine"); fine != 0) t += " " + Reader::signed_text(Reader::whole(fine), fine) + " ct";
  if (n == 2 && r("osc2_sync") > 0.5) t += ", hard-synced to osc1";
  if (n == 3 && r("osc3_lfo") > 0.5) t += ", low range (modulator)";
  // Unlike the two switches above, this one is mentioned when it is off.
  if (n == 3 && r("osc3_keytrack") < 0.5) t += ", keyboard off";
  return t + ", level " + r.two("mix_osc" + std::to_string(n));
}

// Lists the sources besides the oscillators, whose levels are in their own texts. A level of zero,
// below zero or NaN fails the test and leaves its entry out, so the array may be empty.
Json mixer_texts(const Reader& r) {
  Json out = Json::array();
  if (r("mix_sub") > 0)
    out.push_back("sub " + r.word("sub_octave") + " oct " + r.word("sub_wave") + " " + r.two("mix_sub"));
  if (r("mix_noise") > 0) out.push_back(r.word("noise_type") + " noise " + r.two("mix_noise"));
  if (r("feedback") > 0) out.push_back("feedback (overdrive loop) " + r.two("feedback"));
  return out;
}

std::string filter_text(const Reader& r) {
  std::string t = "ladder " + r.word("slope") + " dB, cutoff " + Reader::frequency_text(r("cutoff")) +
                  ", resonance " + r.two("resonance");
  // The mark starts at 0.89, so a resonance of 0.88 goes without it and 0.9 gets it.
  if (r("resonance") >= 0.89) t += " (self-oscillating)";
  t += ", drive " + r.two("drive") + ", keytrack " + r.word("keytrack") + ", envelope " +
       Reader::signed_text(r.two("env_amount"), r("env_amount"));
  // Treated as a switch at one half although the value can lie between: 0.3 adds nothing, 1 adds
  // the note.
  if (r("bass_comp") > 0.5) t += ", bass kept";
  return t;
}

// Active rows in order; `lfo_used` marks the LFOs they take as sources.
Json mod_texts(const Reader& r, bool (&lfo_used)[2]) {
  // The caller must pass the flags already cleared, since this function only ever sets them to
  // true.
  Json out = Json::array();
  // Counts from 1 because the slot number is part of the row names, mod1_ to mod6_.
  for (int i = 1; i <= 6; ++i) {
    const std::string p = "mod" + std::to_string(i) + "_";
    const double src = r(p + "src"), dst = r(p + "dst"), amount = r(p + "amount");
    // A slot needs a source, a destination and a non-zero amount. The test is negated as a whole
    // so that a NaN source or destination, which fails every comparison, skips the slot too.
    if (!(src > 0 && dst > 0 && amount != 0)) continue;
    const double d = std::trunc(dst);
    std::string amount_text;
    // The amount is shown in the unit of its destination. For destinations 1 and 2 full scale is
    // 24 semitones, so 0.5 reads "+12.00 st"; for destination 3 it is 5 octaves, so -0.1 reads
    // "-0.50 oct". Others show the plain amount.
    if (d == 1 || d == 2)
      amount_text = Reader::signed_text(Reader::two_decimals(amount * 24), amount * 24) + " st";
    else if (d == 3)
      amount_text = Reader::signed_text(Reader::two_decimals(amount * 5), amount * 5) + " oct";
    else
      amount_text = Reader::signed_text(Reader::two_decimals(amount), amount);
    std::string t = r.word(p + "src") + " -> " + r.word(p + "dst") + " " + amount_text;
    if (r(p + "wheel") > 0.5) t += " x mod wheel";
    out.push_back(t);
    // Sources 1 and 2 are the LFOs and map to flags 0 and 1; the range check keeps the index
    // inside the array.
    if (src >= 1 && src <= 2) lfo_used[static_cast<int>(std::trunc(src)) - 1] = true;
  }
  return out;
}

// An LFO that no active slot uses has no effect through the slots, so it is left out even if its
// own settings were changed.
Json lfo_texts(const Reader& r, const bool (&lfo_used)[2]) {
  Json out = Json::array();
  for (int n = 1; n <= 2; ++n) {
    if (!lfo_used[n - 1]) continue;
    const std::string p = "lfo" + std::to_string(n) + "_";
    // A sync setting above zero replaces the free rate: the text then gives the note value,
    // otherwise the rate in Hz.
    const std::string rate = r(p + "sync") > 0 ? r.word(p + "sync") : r.two(p + "rate") + " Hz";
    std::string t = "lfo" + std::to_string(n) + " " + r.word(p + "shape") + " " + rate;
    if (r(p + "retrig") > 0.5) t += ", restarts per note";
    out.push_back(t);
  }
  return out;
}

Json output_texts(const Reader& r) {
  Json out = Json::array();
  if (r("out_drive") > 0) out.push_back("output drive " + r.two("out_drive"));
  if (r("delay_on") > 0.5) {
    // As with the LFOs, a sync setting above zero takes the place of the time in milliseconds.
    const std::string time = r("delay_sync") > 0 ? r.word("delay_sync") : Reader::time_text(r("delay_ms"));
    out.push_back("tape delay " + time + " feedback " + r.two("delay_feedback") + " mix " + r.two("delay_mix"));
  }
  if (r("spring_on") > 0.5) out.push_back("spring decay " + r.two("spring_decay") + " mix " + r.two("spring_mix"));
  return out;
}

// JSON has no way to write NaN or infinity, so those become null.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

std::string describe_calmyr_envelope(const ParamMap& params, CalmyrEnvelope which) {
  const Reader r(params);
  // The two envelopes share their row suffixes, so the prefix alone selects which one is read.
  const std::string p = which == CalmyrEnvelope::filter ? "fenv_" : "aenv_";
  std::string t = "A " + Reader::time_text(r(p + "attack_ms")) + " D " + Reader::time_text(r(p + "decay_ms")) +
                  " S " + r.two(p + "sustain") + " R " + Reader::time_text(r(p + "release_ms"));
  if (r(p + "loop") > 0.5) t += ", looping";
  if (r(p + "velocity") > 0) t += ", velocity " + r.two(p + "velocity");
  return t;
}

Json describe_calmyr_patch(const ParamMap& params, const std::optional<std::string>& preset) {
  const Reader r(params);
  Json d = Json::object();
  d["age"] = number_or_null(r("age"));
  d["amp_env"] = describe_calmyr_envelope(params, CalmyrEnvelope::amp);
  // The "arp" key, like "seq" further down, exists only while its switch is on, so readers of the
  // object must allow for its absence.
  if (r("arp_on") > 0.5) {
    std::string t = r.word("arp_mode") + " " + format_plain(r("arp_octaves")) + " oct, " + r.word("arp_rate") +
                    " gate " + r.two("arp_gate");
    if (r("arp_swing") > 0) t += " swing " + r.two("arp_swing");
    if (r("arp_latch") > 0.5) t += ", latched";
    d["arp"] = t;
  }
  Json changed = Json::object();
  // Values come straight from the map, so a NaN or infinite one must pass through number_or_null
  // here as well.
  for (const auto& [name, value] : non_default_params(calmyr_info.params, params)) changed[name] = number_or_null(value);
  d["changed"] = changed;
  d["filter"] = filter_text(r);
  d["filter_env"] = describe_calmyr_envelope(params, CalmyrEnvelope::filter);
  // A glide time of zero or less reads as "off", and its curve and mode are then not mentioned.
  d["glide"] = r("glide_ms") > 0
                   ? Reader::time_text(r("glide_ms")) + " " + r.word("glide_curve") + ", " + r.word("glide_mode")
                   : std::string("off");
  d["instrument"] = "Calmyr";
  d["level_db"] = number_or_null(r("level_db"));
  bool lfo_used[2] = {false, false};
  // Must come before the "lfos" line: mod_texts sets the flags that lfo_texts reads. In the other
  // order both flags would still be false and the LFO list would always be empty.
  d["mods"] = mod_texts(r, lfo_used);
  d["lfos"] = lfo_texts(r, lfo_used);
  d["mixer"] = mixer_texts(r);
  // All three are listed even at level zero, so the position in the array always matches the
  // oscillator number.
  d["oscillators"] = Json::array({oscillator_text(r, 1), oscillator_text(r, 2), oscillator_text(r, 3)});
  d["output"] = output_texts(r);
  d["preset"] = preset ? Json(*preset) : Json(nullptr);
  if (r("seq_on") > 0.5)
    d["seq"] = format_plain(r("seq_length")) + " steps of " + r.word("seq_rate") + ", gate " + r.two("seq_gate") +
               ": " + format_step_pattern(params);
  // Note priority and envelope trigger are written for mono only; the duo text explains how the
  // two notes are shared out instead.
  d["voicing"] = r("voicing") > 0.5
                     ? std::string("duo (two notes: low on osc1/osc3/sub, high on osc2)")
                     : "mono, " + r.word("priority") + " note priority, envelopes " + r.word("env_trigger");
  return d;
}

}  // namespace hm
