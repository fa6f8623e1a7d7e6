/*
 * Changes a Druvon device's state text and its kit-wide parameter values in answer to named JSON
 * commands. run_druvon_command routes by name; pad, mic and sample edits go on to
 * run_druvon_edit_command, which parses the state, resolves the kit and its settings, lets one
 * editor work on that copy, and writes the state back only when the answer is a value. An editor
 * can therefore stop halfway with an error and leave the context as it was. The mix command takes
 * its own path, because bus values go into ctx.params and not into the state. Edit answers are
 * read from the changed state, so they show the result, not the request.
 */
#include "engine/commands/druvon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/commands/args.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/pad_names.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/presets/settings.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoKit = "this Druvon has no kit loaded (druvon_kit_load)";

// Null when args is no object or lacks the key. A key holding JSON null still gives a pointer, so
// callers test the type before they read the value.
const Json* arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// True only for a JSON true: an absent key, 1 or "true" all count as false.
bool flag_arg(const Json& args, std::string_view key) {
  const Json* v = arg(args, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Two decimals, half away from zero; null when not finite.
Json rounded(double v) {
  // JSON has no number for infinity or NaN, so these are answered as null.
  if (!std::isfinite(v)) return nullptr;
  // For example -0.125 becomes -12.5, then -13, then -0.13.
  return std::round(v * 100.0) / 100.0;
}

template <class Names>
std::string joined(const Names& names, std::string_view sep = ", ") {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += sep;
    out += n;
  }
  return out;
}

std::string pad_row_names() {
  std::vector<std::string_view> names;
  for (const ParamSpec& p : PadParamTable) names.push_back(p.name);
  return joined(names);
}

// The state, the kit as it plays with the user's samples, and its settings before the user's
// own changes.
struct EditSetup {
  // The working copy the editors change; ctx.state keeps the old text until hand_back.
  DruvonState state;
  // The kit without the user's samples. sample_assign lays the changed sample list over this one,
  // since `kit` already contains the old list.
  std::shared_ptr<const KitManifest> manifest;
  KitManifest kit;
  KitSettings settings;
};

// Builds what the three editors share, or returns the error text when no kit folder resolves or
// its manifest cannot be read. The samples are applied before the settings are resolved, so the
// settings are worked out for the kit with the user's samples in it.
std::variant<EditSetup, std::string> prepare_edit(const CommandContext& ctx) {
  EditSetup s;
  s.state = DruvonState::parse_or_default(ctx.state);
  const std::optional<fs::path> folder = resolve_kit_dir(s.state);
  if (!folder) return std::string(kNoKit);
  SharedManifestRead read = read_kit_manifest_cached(*folder);
  if (!read.manifest) return std::move(read.error);
  s.manifest = std::move(read.manifest);
  s.kit = apply_sample_assigns(*s.manifest, s.state.samples);
  s.settings = resolve_kit_settings(s.state, s.kit);
  return s;
}

// to_json may give no text, in which case the context ends up without a state.
void hand_back(CommandContext& ctx, const DruvonState& state) { ctx.state = state.to_json(); }

Json shaped_pad_values(const PadValues& values) {
  Json out = Json::object();
  // Lists only the controls that differ from the table's default by more than 1e-9, whether the
  // kit or the user moved them. The negated comparison also lets NaN through, which then shows as
  // null.
  for (std::size_t i = 0; i < PadParamTable.size(); ++i)
    if (!(std::abs(values[i] - PadParamTable[i].default_value) <= 1e-9))
      out[std::string(PadParamTable[i].name)] = rounded(values[i]);
  return out;
}

// Null when no pad sits on the note; the pointer refers into `kit` and lives only as long as it
// does.
const PadDef* pad_on(const KitManifest& kit, std::uint8_t note) {
  for (const PadDef& p : kit.pads)
    if (p.note == note) return &p;
  return nullptr;
}

// ---- druvon_pad_set --------------------------------------------------------------------------

CommandResult pad_set(const Json& args, EditSetup& s, std::string_view track) {
  // Pads are collected as text from both `pads` and `pad`, so numbers and names take the same
  // route through find_pad.
  std::vector<std::string> refs;
  if (const Json* pads = arg(args, "pads"); pads && pads->is_array())
    for (const Json& e : *pads) {
      // The number 36 becomes "36". Entries of other types, negative numbers among them, are
      // passed over without an error.
      if (e.is_string()) refs.push_back(e.get<std::string>());
      else if (e.is_number_unsigned()) refs.push_back(std::to_string(e.get<std::uint64_t>()));
    }
  if (const Json* pad = arg(args, "pad"))
    refs.push_back(pad->is_string() ? pad->get<std::string>() : pad->dump());
  if (refs.empty()) return CommandResult::error("say which pad (pad) or pads");

  std::vector<std::uint8_t> notes;
  // One "all" anywhere in the list selects the whole kit, and the other references are then not
  // looked up.
  if (std::any_of(refs.begin(), refs.end(), [](const std::string& r) { return equals_ignoring_ascii_case(r, "all"); })) {
    for (const PadDef& p : s.kit.pads) notes.push_back(p.note);
  } else {
    for (const std::string& r : refs) {
      // The first unknown reference fails the whole command, before any pad has been changed.
      const auto note = find_pad(s.kit, r);
      if (!note) {
        std::vector<std::string> listed;
        for (const PadDef& p : s.kit.pads) listed.push_back(p.name + " (" + std::to_string(p.note) + ")");
        return CommandResult::error("no pad '" + echoed_text(r) + "' in " + s.kit.name + ". Pads: " + joined(listed));
      }
      notes.push_back(*note);
    }
  }

  // An empty `set` object counts as nothing to set, so it is accepted only together with `reset`.
  const Json* set = arg(args, "set");
  const bool has_set = set && set->is_object() && !set->empty();
  const bool reset = flag_arg(args, "reset");
  if (!has_set && !reset) return CommandResult::error("nothing to set: set takes " + pad_row_names());

  Json items = Json::array();
  for (std::uint8_t note : notes) {
    // The reset comes before the new values: with both given, the pad starts from the kit's own
    // values and ends up with just the controls named in `set`.
    if (reset) s.state.pads.erase(note);
    auto resolved = s.settings.pads.find(note);
    // The values the pad has without the user's changes; a note the settings do not list starts
    // from the table defaults.
    const PadValues base = resolved != s.settings.pads.end() ? resolved->second : default_pad_values();
    if (has_set) {
      for (auto it = set->begin(); it != set->end(); ++it) {  // keys in byte order
        const std::string& key = it.key();
        const auto row = pad_param_index(key);
        if (!row) return CommandResult::error("pads have no control '" + echoed_text(key) + "'. Controls: " + pad_row_names());
        // Read afresh for each key from the state being edited, so a relative value counts from
        // what the pad has now, including a reset just made.
        const double present = pad_params(s.state, note, base)[*row];
        double value = 0;
        // A text here must be one of the four type names and is stored as its position in the
        // list: "Tube" gives 2. Numbers and booleans take the general path below.
        if (PadParamTable[*row].name == "sat_type" && it->is_string()) {
          static constexpr std::string_view kSatTypes[] = {"soft", "tape", "tube", "hard"};
          const std::string text = it->get<std::string>();
          const auto found = std::find_if(std::begin(kSatTypes), std::end(kSatTypes),
                                          [&](std::string_view t) { return equals_ignoring_ascii_case(text, t); });
          if (found == std::end(kSatTypes)) return CommandResult::error("sat_type is one of soft, tape, tube, hard");
          value = static_cast<double>(found - std::begin(kSatTypes));
        } else {
          auto v = setting_value(*it, present, key);
          if (auto* e = std::get_if<std::string>(&v)) return CommandResult::error(*e);
          value = std::get<double>(v);
        }
        // The base value goes along with the new one, so the state can tell the user's change from
        // what the kit gives.
        s.state.set_pad_param(note, *row, value, base[*row]);
      }
    }
    const PadDef* pad = pad_on(s.kit, note);
    items.push_back(Json{{"note", note},
                         {"pad", pad ? pad->name : std::string()},
                         {"shaped", shaped_pad_values(pad_params(s.state, note, base))}});
  }
  return CommandResult::value(Json{{"pads", std::move(items)}, {"track", track}});
}

// ---- druvon_mic_set --------------------------------------------------------------------------

std::optional<std::string> find_kit_mic(const KitManifest& kit, std::string_view text) {
  // A mic is found by its full name or by the start of it, both without regard to case: "over"
  // finds "Overheads". The first match in the kit's order is taken; rfind from position 0 serves
  // as a starts-with test.
  const std::string lower = to_lower_unicode(text);
  for (const std::string& mic : kit.mics)
    if (equals_ignoring_ascii_case(mic, text) || to_lower_unicode(mic).rfind(lower, 0) == 0) return mic;
  return std::nullopt;
}

// A mic without an entry in the settings starts from the MicSettings defaults.
MicSettings mic_base(const KitSettings& settings, const std::string& mic) {
  auto it = settings.mics.find(mic);
  return it != settings.mics.end() ? it->second : MicSettings{};
}

CommandResult mic_set(const Json& args, EditSetup& s, std::string_view track) {
  const TextArg mic = required_str_arg(args, "mic");
  if (!mic.ok()) return CommandResult::error(mic.error);
  std::vector<std::string> mics;
  if (equals_ignoring_ascii_case(mic.value, "all")) {
    mics = s.kit.mics;
  } else if (auto found = find_kit_mic(s.kit, mic.value)) {
    mics.push_back(*found);
  } else {
    return CommandResult::error(s.kit.name + " has no mic '" + echoed_text(mic.value) + "'. Mics: " + joined(s.kit.mics));
  }
  const Json* level = arg(args, "level_db");
  const Json* pan = arg(args, "pan");
  const Json* mute = arg(args, "mute");
  // Fields that are absent or of the wrong type are skipped, so a command with only `mic` changes
  // nothing and just reports. Unlike pad values, a level or pan must be a JSON number, with no
  // relative texts such as "+2". The indices 0, 1 and 2 stand for level, pan and mute.
  for (const std::string& name : mics) {
    const MicSettings base = mic_base(s.settings, name);
    if (level && level->is_number()) s.state.set_mic_param(name, 0, level->get<double>(), base.level_db);
    if (pan && pan->is_number()) s.state.set_mic_param(name, 1, pan->get<double>(), base.pan);
    if (mute && mute->is_boolean()) s.state.set_mic_param(name, 2, mute->get<bool>() ? 1.0 : 0.0, base.mute);
  }
  Json items = Json::array();
  // The answer covers the kit's whole mic list, not only the mics just changed, with the user's
  // values laid over the base.
  for (const std::string& name : s.kit.mics) {
    const MicSettings m = mic_settings(s.state, name, mic_base(s.settings, name));
    items.push_back(Json{{"level_db", rounded(m.level_db)}, {"mic", name}, {"mute", m.mute > 0.5}, {"pan", rounded(m.pan)}});
  }
  return CommandResult::value(Json{{"mics", std::move(items)}, {"track", track}});
}

// ---- druvon_sample_assign --------------------------------------------------------------------

// A MIDI note as a pad reference: an optional "+" and digits, 0..127.
std::optional<std::uint8_t> midi_note_text(std::string_view text) {
  // A number above 127 is no note; sample_assign then tries the text as a pad reference through
  // find_pad.
  const auto n = pad_number(text);
  if (!n || *n > 127) return std::nullopt;
  return n;
}

CommandResult sample_assign(const Json& args, EditSetup& s, std::string_view track) {
  // A missing pad would name the kit's first pad and replace or remove its samples.
  std::string pad_text;
  const Json* pad = arg(args, "pad");
  if (pad && pad->is_string()) pad_text = pad->get<std::string>();
  else if (pad && pad->is_number_unsigned()) pad_text = std::to_string(pad->get<std::uint64_t>());
  else return CommandResult::error("missing 'pad'");
  const std::string trimmed(trim_unicode(pad_text));
  if (trimmed.empty()) return CommandResult::error("missing 'pad'");

  // A note number is that note, with or without a pad: the General MIDI alternatives would put
  // a new sample over a neighbouring drum.
  std::optional<std::uint8_t> note = midi_note_text(trimmed);
  // Reached only when the text is no note number, so a name has to belong to a pad the kit already
  // has.
  if (!note) note = find_pad(s.kit, pad_text);
  if (!note)
    return CommandResult::error("no pad '" + echoed_text(pad_text) + "' in " + s.kit.name +
                                ": give a pad name, or a MIDI note number to add a new pad");

  auto on_note = [&](const Assign& a) { return a.note == *note; };
  if (flag_arg(args, "remove")) {
    // erase_if returns how many entries went. None removed is answered as an error, so the state
    // is not handed back for a removal that did nothing.
    if (std::erase_if(s.state.samples, on_note) == 0) return CommandResult::error("that pad has no user samples");
  } else {
    const TextArg file = required_str_arg(args, "file");
    if (!file.ok()) return CommandResult::error(file.error);
    Assign a;
    a.note = *note;
    const std::string expanded = expand_home_path(file.value);
    std::error_code ec;
    // The error_code overload does not throw. If the path cannot be resolved, the expanded text is
    // stored as it is.
    const fs::path canonical = fs::canonical(expanded, ec);
    a.file = ec ? expanded : canonical.string();
    a.mode = optional_str_arg(args, "mode").value_or("replace");
    if (a.mode != "replace" && a.mode != "layer" && a.mode != "rr" && a.mode != "add_layer")
      return CommandResult::error("mode is replace, layer, rr or add_layer");
    // Only a two-element array sets a velocity range; otherwise `vel` keeps its initial value.
    // Bounds above 127 are cut to 127, and a bound that is no unsigned number falls back to 1
    // below or 127 above: [64, 300] gives 64 to 127, ["x", 90] gives 1 to 90.
    if (const Json* vel = arg(args, "vel"); vel && vel->is_array() && vel->size() == 2) {
      auto bound = [](const Json& v, std::uint8_t fallback) {
        return v.is_number_unsigned() ? static_cast<std::uint8_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 127))
                                      : fallback;
      };
      a.vel = std::pair(bound((*vel)[0], 1), bound((*vel)[1], 127));
    }
    // Replacing drops the note's earlier user samples before the new one is added; the other modes
    // leave them in the list. It comes after the file and mode checks.
    if (a.mode == "replace") std::erase_if(s.state.samples, on_note);
    // Layers are counted from 1 in the command and from 0 in the state: 3 is stored as 2. Raising
    // the number to at least 1 first keeps the unsigned subtraction from wrapping, so 0 and -4
    // both give 0.
    if (const Json* layer = arg(args, "layer"); layer && layer->is_number())
      a.layer = saturating_cast<std::uint64_t>(std::max(layer->get<double>(), 1.0)) - 1;
    a.mic = optional_str_arg(args, "mic");
    a.name = optional_str_arg(args, "name");
    s.state.samples.push_back(std::move(a));
  }

  // s.kit still shows the samples as they were before this edit, so the kit is built again to
  // report the pad as it now stands.
  const KitManifest played = apply_sample_assigns(*s.manifest, s.state.samples);
  const PadDef* target = pad_on(played, *note);
  Json layers = nullptr;
  // No pad is left on the note when the removed samples were all it had; `layers` and `pad` are
  // then both null.
  if (target) {
    layers = Json::array();
    for (const LayerDef& l : target->layers)
      layers.push_back(Json{{"round_robins", l.rr.size()}, {"vel", Json::array({l.vel[0], l.vel[1]})}});
  }
  return CommandResult::value(Json{{"layers", std::move(layers)},
                                   {"note", *note},
                                   {"pad", target ? Json(target->name) : Json(nullptr)},
                                   {"track", track}});
}

// ---- druvon_mix ------------------------------------------------------------------------------

std::optional<std::size_t> kit_param_row(std::string_view name) {
  // The name must match the table exactly, case included. The index serves for both reading and
  // storing the parameter.
  for (std::size_t i = 0; i < KitParamTable.size(); ++i)
    if (KitParamTable[i].name == name) return i;
  return std::nullopt;
}

// Whether a file decodes, keeping none of it: the kit load decodes it again into its stored form.
class DecodeCheck final : public AudioSink {
 public:
  std::optional<std::string> start(std::size_t, double, std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> take(const float* const*, std::size_t) override { return std::nullopt; }
};

}  // namespace

// A JSON number is absolute, even a negative one: -1.5 sets -1.5, while the text "-1.5" lowers
// `present` by 1.5. With `present` at 4, "+2 dB" loses its unit, is read as 2 and gives 6. No
// range is checked here.
std::variant<double, std::string> setting_value(const Json& value, double present, std::string_view key) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return echoed_text(key) + ": give a number";
  const std::string received = value.get<std::string>();
  std::string_view t = trim_unicode(received);
  // Cut a unit ("dB", " ms") from the end: letters and spaces, up to the first other character.
  while (!t.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character, so a
    // unit such as "µs" is cut by whole characters.
    std::size_t start = t.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
    const Utf8Char c = decode_utf8(t, start);
    // A digit or sign ends the cut. So does "%", which then stays in the text and makes "50%" an
    // error.
    if (c.code != ' ' && !is_unicode_alphabetic(c.code)) break;
    t = t.substr(0, start);
  }
  // The sign must be noted before the plus is removed. from_chars accepts a leading minus but no
  // plus, so the minus stays and becomes part of the number.
  const bool relative = !t.empty() && (t[0] == '+' || t[0] == '-');
  while (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double number = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number, std::chars_format::general);
  // The whole rest must be used up: "3 4", a text of letters only and a number too large for a
  // double are refused.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    return echoed_text(key) + ": '" + echoed_text(received) + "' is not a number (use 3, \"+2\" or \"-1.5\")";
  return relative ? present + number : number;
}

// A name other than the first two runs as a sample assignment, so callers pass only the three edit
// commands.
CommandResult run_druvon_edit_command(std::string_view name, const Json& args, CommandContext& ctx,
                                      std::string_view track) {
  auto prepared = prepare_edit(ctx);
  if (auto* e = std::get_if<std::string>(&prepared)) return CommandResult::error(*e);
  // A reference into `prepared`, so the editor changes the same state that is handed back below.
  EditSetup& s = std::get<EditSetup>(prepared);
  CommandResult r = name == "druvon_pad_set"   ? pad_set(args, s, track)
                    : name == "druvon_mic_set" ? mic_set(args, s, track)
                                               : sample_assign(args, s, track);
  if (r.is_value()) hand_back(ctx, s.state);
  return r;
}

// Bus values are written to ctx.params as they are accepted, before a later key can fail; this
// relies on the caller applying the context only when a value is answered.
CommandResult druvon_mix_command(const Json& args, CommandContext& ctx, std::string_view track) {
  DruvonState state = DruvonState::parse_or_default(ctx.state);
  const std::optional<fs::path> folder = resolve_kit_dir(state);
  if (!folder) return CommandResult::error(std::string(kNoKit));
  SharedManifestRead read = read_kit_manifest_cached(*folder);
  if (!read.manifest) return CommandResult::error(read.error);
  const KitManifest& kit = *read.manifest;

  if (const Json* mix = arg(args, "mix"); mix && mix->is_string()) {
    const std::string asked = mix->get<std::string>();
    // Trimmed for the comparison only; the error text repeats what was asked.
    const std::string_view wanted = trim_unicode(asked);
    if (kit.mixes.empty()) return CommandResult::error(kit.name + " has no mixes");
    const auto found = std::find_if(kit.mixes.begin(), kit.mixes.end(),
                                    [&](const MixDef& m) { return equals_ignoring_ascii_case(m.name, wanted); });
    if (found == kit.mixes.end()) {
      std::vector<std::string> names;
      for (const MixDef& m : kit.mixes) names.push_back(m.name);
      return CommandResult::error(kit.name + " has no mix '" + echoed_text(asked) + "'. Mixes: " + joined(names));
    }
    // The first mix is the default: the state names only another.
    if (found->name == kit.mixes.front().name) state.mix.reset();
    else state.mix = found->name;
    // Picking a mix leaves the raw sound. The `raw` argument is read afterwards, so a command that
    // gives both has the last word through `raw`.
    state.raw = false;
  }
  if (const Json* raw = arg(args, "raw"); raw && raw->is_boolean()) state.raw = raw->get<bool>();

  if (const Json* bus = arg(args, "bus"); bus && bus->is_object()) {
    // Resolved after the mix and raw changes, so relative bus values count from the newly chosen
    // mix and not from the previous one.
    const KitSettings settings = resolve_kit_settings(state, kit);
    for (auto it = bus->begin(); it != bus->end(); ++it) {
      const auto row = kit_param_row(it.key());
      if (!row) {
        std::vector<std::string_view> names;
        for (const ParamSpec& p : KitParamTable) names.push_back(p.name);
        return CommandResult::error("the kit bus has no '" + echoed_text(it.key()) + "'. Bus: " + joined(names));
      }
      const double present = effective_kit_param(settings, ctx.params, *row);
      auto v = setting_value(*it, present, it.key());
      if (auto* e = std::get_if<std::string>(&v)) return CommandResult::error(*e);
      // The command speaks of values as played, while ctx.params holds the stored form, so the
      // result is converted back against the same settings that `present` was read with.
      ctx.params.insert_or_assign(it.key(), stored_kit_param(settings, *row, std::get<double>(v)));
    }
  }
  // The error returns are all above this line, so a failed command leaves the state text
  // untouched.
  hand_back(ctx, state);

  const KitSettings settings = resolve_kit_settings(state, kit);
  Json kit_settings = Json::object();
  // Reads the values back the way they take effect, including rows the command did not touch.
  for (std::size_t i = 0; i < KitParamTable.size(); ++i)
    kit_settings[std::string(KitParamTable[i].name)] = rounded(effective_kit_param(settings, ctx.params, i));
  Json mixes = Json::array();
  for (const MixDef& m : kit.mixes) mixes.push_back(Json{{"about", m.about}, {"name", m.name}});
  return CommandResult::value(Json{{"kit_settings", std::move(kit_settings)},
                                   {"mix", settings.mix ? Json(*settings.mix) : Json(nullptr)},
                                   {"mixes", std::move(mixes)},
                                   {"raw", settings.raw},
                                   {"track", track}});
}

CommandResult druvon_pack_install_command(const Json& args) {
  const TextArg id = required_str_arg(args, "id");
  if (!id.ok()) return CommandResult::error(id.error);
  // An empty text means the install was started or joined; otherwise it is the reason why not.
  if (std::string fault = start_pack_install(kits_dir(), packs_url(), id.value); !fault.empty())
    return CommandResult::error(fault);
  return CommandResult::value(Json{{"installing", id.value}});
}

CommandResult run_druvon_command(std::string_view name, const Json& args, CommandContext& ctx) {
  constexpr std::string_view kTrack;  // the plug-in's commands carry no track name
  if (name == "druvon_mix") return druvon_mix_command(args, ctx, kTrack);
  if (name == "druvon_pad_set" || name == "druvon_mic_set") return run_druvon_edit_command(name, args, ctx, kTrack);
  if (name == "druvon_sample_assign") {
    // The file is decoded once before the edit, so one that cannot be read is refused and never
    // enters the state. A removal needs no file and skips this.
    if (!flag_arg(args, "remove")) {
      const TextArg file = required_str_arg(args, "file");
      if (!file.ok()) return CommandResult::error(file.error);
      const std::string path = expand_home_path(file.value);
      DecodeCheck check;
      if (auto e = decode_audio_stream(path, check)) return CommandResult::error("cannot use " + echoed_text(path) + ": " + *e);
    }
    return run_druvon_edit_command(name, args, ctx, kTrack);
  }
  if (name == "druvon_pack_install") return druvon_pack_install_command(args);
  if (name == "druvon_kit_load") return druvon_kit_load_command(args, ctx);
  if (name == "druvon_kit_save") return druvon_kit_save_command(args, ctx);
  if (name == "druvon_kits") return druvon_kits_command(args);
  // Lets the caller offer the name to another command domain.
  return CommandResult::not_handled();
}

}  // namespace hm
