/*
 * Works out the values a kit plays with by laying sources over one another. resolve_kit_settings
 * starts from the table defaults and adds the kit's pad settings, its mic mix and then the chosen
 * mix; pad_params and mic_settings put the state's own changes on top of that result. Kit-wide
 * values are instead combined as offsets, with one function for each direction. The setters
 * compare against the kit's value and store only real differences, so their callers must pass the
 * value the kit resolves to without the user's change.
 */
#include "engine/dsp/druvon/kit_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/druvon/pad_names.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

void apply_pad_entries(PadValues& values, const ParamValues& entries) {
  for (const auto& [name, value] : entries) {
    const auto row = pad_param_index(name);
    // Names missing from the table are passed over, so one unknown entry does not spoil the rest.
    if (!row) continue;
    const ParamSpec& spec = PadParamTable[*row];
    // The argument order matters: std::max returns its first argument when the comparison is
    // false, so a NaN becomes spec.min.
    values[*row] = std::min(std::max(spec.min, value), spec.max);
  }
}

// Mic values are used as given: a kit may push a mic past the knob's range on purpose.
void apply_mic_entries(MicSettings& mic, const ParamValues& entries) {
  for (const auto& [name, value] : entries) {
    if (name == "level_db") mic.level_db = value;
    else if (name == "pan") mic.pan = value;
    else if (name == "mute") mic.mute = value;
  }
}

void apply_mic_map(KitSettings& out, const std::map<std::string, ParamValues, std::less<>>& mics) {
  for (const auto& [mic, entries] : mics) {
    // Starts from what an earlier map left, so only the named values change. If the kit's mix sets
    // a mic's level_db to -3 and the active mix sets its pan to 0.5, the mic ends with both.
    MicSettings s = out.mics.count(mic) ? out.mics[mic] : MicSettings{};
    apply_mic_entries(s, entries);
    out.mics[mic] = s;
  }
}

}  // namespace

PadValues default_pad_values() {
  PadValues v{};
  for (std::size_t i = 0; i < PadParamTable.size(); ++i) v[i] = PadParamTable[i].default_value;
  return v;
}

// The result points into kit.mixes, so it is valid only while the kit lives and that list is
// unchanged. A name that matches no mix falls back to the first one; raw gives none at all.
const MixDef* active_mix(const DruvonState& state, const KitManifest& kit) {
  if (state.raw || kit.mixes.empty()) return nullptr;
  if (state.mix)
    for (const MixDef& m : kit.mixes)
      if (equals_ignoring_ascii_case(m.name, *state.mix)) return &m;
  return &kit.mixes.front();
}

KitSettings resolve_kit_settings(const DruvonState& state, const KitManifest& kit) {
  KitSettings out;
  out.raw = state.raw;
  for (const PadDef& pad : kit.pads) {
    PadValues values = default_pad_values();
    apply_pad_entries(values, pad.settings);
    out.pads[pad.note] = values;
  }
  apply_mic_map(out, kit.mix);

  const MixDef* mix = active_mix(state, kit);
  if (!mix) return out;
  out.mix = mix->name;

  auto apply_to = [&](std::uint8_t note, const ParamValues& entries) {
    // Keeps the values a note already has and starts from the defaults only for a note without an
    // entry, so the passes build on each other.
    auto [it, added] = out.pads.try_emplace(note, default_pad_values());
    apply_pad_entries(it->second, entries);
  };
  // "all" first, then groups, then single pads, whatever order the keys have in the file.
  for (int pass = 0; pass < 3; ++pass) {
    // The map is in byte order, where a key such as "38" comes before "all". In a single pass
    // "all" would overwrite the values meant for that one pad.
    for (const auto& [raw_key, entries] : mix->pads) {
      const std::string key = to_lower_unicode(trim_unicode(raw_key));
      const bool is_all = key == "all";
      const bool is_group = key.rfind("group:", 0) == 0;
      if (pass == 0 && is_all) {
        for (const PadDef& pad : kit.pads) apply_to(pad.note, entries);
      } else if (pass == 1 && is_group) {
        for (std::uint8_t note : notes_in_group(kit.pads, key)) apply_to(note, entries);
      } else if (pass == 2 && !is_all && !is_group) {
        if (const auto note = find_pad(kit, key)) apply_to(*note, entries);
      }
    }
  }
  apply_mic_map(out, mix->mics);
  out.bus = mix->bus;
  return out;
}

// Stored values replace the base one by one and are not clamped here; set_pad_param has done that
// when storing.
PadValues pad_params(const DruvonState& state, std::uint8_t note, const PadValues& base) {
  PadValues out = base;
  auto it = state.pads.find(note);
  if (it == state.pads.end()) return out;
  for (std::size_t i = 0; i < PadParamTable.size(); ++i)
    if (auto v = it->second.find(PadParamTable[i].name); v != it->second.end()) out[i] = v->second;
  return out;
}

MicSettings mic_settings(const DruvonState& state, std::string_view mic, const MicSettings& base) {
  MicSettings out = base;
  auto it = state.mics.find(mic);
  if (it == state.mics.end()) return out;
  apply_mic_entries(out, it->second);
  return out;
}

double effective_kit_param(const KitSettings& settings, const ParamMap& stored, std::size_t row) {
  const ParamSpec& spec = KitParamTable[row];
  const double v = param_or(stored, spec.name, spec.default_value);
  if (settings.raw) return v;
  auto m = settings.bus.find(spec.name);
  if (m == settings.bus.end()) return v;
  // The mix acts as an offset from the default. With default 0, a mix value of 3 and a stored 2,
  // the result is 5; a stored value at the default plays the mix's value itself.
  return std::min(std::max(spec.min, v + m->second - spec.default_value), spec.max);
}

double stored_kit_param(const KitSettings& settings, std::size_t row, double played) {
  const ParamSpec& spec = KitParamTable[row];
  double v = played;
  if (!settings.raw)
    if (auto m = settings.bus.find(spec.name); m != settings.bus.end())
      v = played - m->second + spec.default_value;
  return std::min(std::max(spec.min, v), spec.max);
}

std::vector<std::uint8_t> notes_in_group(const std::vector<PadDef>& pads, std::string_view reference) {
  // Six is the length of "group:", so "group:toms" leaves "toms". The min keeps substr from
  // throwing on a shorter reference.
  const std::string_view group = reference.substr(std::min<std::size_t>(6, reference.size()));
  std::vector<std::uint8_t> out;
  for (const PadDef& pad : pads)
    if (equals_ignoring_ascii_case(pad.group, group)) out.push_back(pad.note);
  return out;
}

namespace {

// Switches, choices and the choke group hold whole numbers.
bool whole_numbers(const ParamSpec& spec) {
  return spec.unit == "bool" || spec.unit == "enum" || spec.unit == "group";
}

template <class Map, class Key>
void store_or_forget(Map& entries, const Key& key, std::string_view name, double v, double kit_value) {
  auto& entry = entries[key];
  // The tolerance absorbs rounding from earlier arithmetic. Setting a value back to the kit's
  // removes the override, so the pad or mic follows the kit again when the mix changes.
  if (std::abs(v - kit_value) < 1e-9) entry.erase(std::string(name));
  else entry[std::string(name)] = v;
  // The lookup above creates an entry if there was none, so an empty one is removed again and the
  // state lists only what was changed.
  if (entry.empty()) entries.erase(key);
}

}  // namespace

void DruvonState::set_pad_param(std::uint8_t note, std::size_t row, double value, double kit_value) {
  const ParamSpec& spec = PadParamTable[row];
  double v = std::min(std::max(spec.min, value), spec.max);
  // Rounded before the comparison with the kit's value; std::round takes halves away from zero, so
  // a switch set to 0.5 becomes 1.
  if (whole_numbers(spec)) v = std::round(v);
  store_or_forget(pads, note, spec.name, v, kit_value);
}

void DruvonState::set_mic_param(const std::string& mic, std::size_t row, double value, double kit_value) {
  const ParamSpec& spec = MicParamTable[row];
  // A kit's own mic value may lie outside the knob's range, but a value set here is brought into
  // it before the comparison.
  double v = std::min(std::max(spec.min, value), spec.max);
  if (whole_numbers(spec)) v = std::round(v);
  store_or_forget(mics, mic, spec.name, v, kit_value);
}

}  // namespace hm
