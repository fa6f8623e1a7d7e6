#include "engine/dsp/druvon/kit_settings.h"

#include <algorithm>

#include "engine/dsp/druvon/pad_names.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

void apply_pad_entries(PadValues& values, const ParamValues& entries) {
  for (const auto& [name, value] : entries) {
    const auto row = pad_param_index(name);
    if (!row) continue;
    const ParamSpec& spec = PadParamTable[*row];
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
    auto [it, added] = out.pads.try_emplace(note, default_pad_values());
    apply_pad_entries(it->second, entries);
  };
  // "all" first, then groups, then single pads, whatever order the keys have in the file.
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [raw_key, entries] : mix->pads) {
      const std::string key = to_lower_unicode(trim_unicode(raw_key));
      const bool is_all = key == "all";
      const bool is_group = key.rfind("group:", 0) == 0;
      if (pass == 0 && is_all) {
        for (const PadDef& pad : kit.pads) apply_to(pad.note, entries);
      } else if (pass == 1 && is_group) {
        const std::string_view group = std::string_view(key).substr(6);
        for (const PadDef& pad : kit.pads)
          if (equals_ignoring_ascii_case(pad.group, group)) apply_to(pad.note, entries);
      } else if (pass == 2 && !is_all && !is_group) {
        if (const auto note = find_pad(kit, key)) apply_to(*note, entries);
      }
    }
  }
  apply_mic_map(out, mix->mics);
  out.bus = mix->bus;
  return out;
}

}  // namespace hm
