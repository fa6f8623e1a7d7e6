/*
 * Runs the five commands, which read their JSON arguments and work on the context's parameter map
 * and state text. Setting controls and switching A/B end in apply_edits, which changes parameters
 * alone; loads end in finish_load, which replaces parameters and state together; saving writes a
 * user preset from a copy of the running rig. That rig is read afresh from the state text when a
 * command needs it. New values are built aside and moved into the context last, so an error reply
 * leaves it as it was.
 */
#include "engine/commands/voltarn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/commands/args.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rig/voicings.h"
#include "engine/dsp/voltarn/rows.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "engine/dsp/voltarn/voltarn_device.h"
#include "engine/presets/user_presets.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm {
namespace {

using voltarn::CabChoice;
using voltarn::Rig;
using voltarn::RigInstrument;

constexpr std::string_view kId = "voltarn";
constexpr const char* kNothingToSet =
    "nothing to set: give gain, bass, mid, treble, presence, tight, cab_blend, level_db or input_db";

// Null means no such key, or arguments that are not an object. A key holding JSON null still gives
// a pointer, so callers test the type before reading.
const Json* arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

std::string instrument_word(RigInstrument i) { return i == RigInstrument::bass ? "bass" : "guitar"; }

std::optional<Rig> readable_rig(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto r = Rig::from_json(*text);
  if (auto* rig = std::get_if<Rig>(&r); rig && rig->cab_db.size() == voltarn::kCabPoints) return std::move(*rig);
  return std::nullopt;
}

Rig running_rig(const CommandContext& ctx) {
  if (auto r = readable_rig(ctx.state)) return std::move(*r);
  return Rig::from_voicing(RigInstrument::guitar, "crunch");
}

// The order matters to load_by_name, which takes the first match: guitar rigs come before bass
// ones.
std::vector<Rig> starting_rigs() {
  std::vector<Rig> out;
  for (const char* v : {"clean", "edge", "crunch", "high_gain", "fuzz"})
    out.push_back(Rig::from_voicing(RigInstrument::guitar, v));
  for (const char* v : {"clean", "grit", "driven"}) out.push_back(Rig::from_voicing(RigInstrument::bass, v));
  return out;
}

// The catalog path of setting parameters by name, for a device with no setter or steps of its
// own: each edit limited to its row, an unknown name refused with the device's row names.
std::optional<std::string> set_voltarn_params(ParamMap& params, const ParamMap& edits) {
  // Edits go straight into params, so those before an unknown name stay in it; both callers pass a
  // map of their own and drop it on an error.
  for (const auto& edit : edits) {
    const std::string& name = edit.first;
    const double value = edit.second;
    const auto row = std::find_if(voltarn_info.params.begin(), voltarn_info.params.end(),
                                  [&](const ParamSpec& p) { return p.name == name; });
    if (row == voltarn_info.params.end()) {
      std::string valid;
      for (const auto& p : voltarn_info.params) valid += (valid.empty() ? "" : ", ") + std::string(p.name);
      return "'" + std::string(kId) + "' has no parameter '" + echoed_text(name) + "'. Valid: " + valid;
    }
    params.insert_or_assign(name, clamp_to(value, row->min, row->max));
  }
  return std::nullopt;
}

CommandResult apply_edits(CommandContext& ctx, const ParamMap& edits) {
  ParamMap next = ctx.params;
  if (auto e = set_voltarn_params(next, edits)) return CommandResult::error(*e);
  ctx.params = std::move(next);
  Json values = Json::object();
  for (const auto& [name, v] : ctx.params) values[name] = std::isfinite(v) ? Json(v) : Json(nullptr);
  return CommandResult::value(Json{{"edits", std::move(values)}});
}

// Gathers the edits first and applies them together, so one bad value changes nothing. A text with
// a sign moves from the held value: "+2" on 4 gives 6. With reset it moves from the default
// instead, and rows not given go back to their defaults.
CommandResult voltarn_set(const Json& args, CommandContext& ctx) {
  const Json* reset_arg = arg(args, "reset");
  const bool reset = reset_arg && reset_arg->is_boolean() && reset_arg->get<bool>();
  ParamMap edits;
  for (const ParamSpec& s : voltarn_info.params) {
    const std::string name(s.name);
    // ab is left to voltarn_ab, which checks that there is a target to play; reset does not touch
    // it either.
    if (name == "ab") continue;
    auto held = ctx.params.find(name);
    const double base = !reset && held != ctx.params.end() ? held->second : s.default_value;
    const Json* given = arg(args, name.c_str());
    if (!given || given->is_null()) {
      if (reset) edits[name] = s.default_value;
      continue;
    }
    // A JSON number is absolute even when negative: -1.5 sets -1.5, while the text "-1.5" lowers
    // the base by 1.5.
    if (given->is_number()) {
      edits[name] = given->get<double>();
    } else if (given->is_string()) {
      const auto& text = given->get_ref<const std::string&>();
      auto v = voltarn_text_value(text, base);
      if (!v) return CommandResult::error(echoed_text(name) + ": '" + echoed_text(text) + "' is not a number (use 3, \"+2\" or \"-1.5\")");
      edits[name] = *v;
    } else {
      return CommandResult::error(name + ": give a number");
    }
  }
  // Names that match no row are not looked at, so without reset, arguments holding only those end
  // here too.
  if (edits.empty()) return CommandResult::error(kNothingToSet);
  return apply_edits(ctx, edits);
}

CommandResult voltarn_ab(const Json& args, CommandContext& ctx) {
  const Json* target = arg(args, "target");
  if (!target || !target->is_boolean()) return CommandResult::error("target: true or false");
  const bool on = target->get<bool>();
  if (on) {
    const Rig rig = running_rig(ctx);
    // A section that is not in the table would play nothing: refuse it as a rig without one.
    if (!rig.target || !voltarn::lookup_shared_capture(*rig.target))
      return CommandResult::error("this rig has no target section to play (it was loaded, not captured in this project)");
  }
  return apply_edits(ctx, ParamMap{{"ab", on ? 1.0 : 0.0}});
}

// Starts from the defaults, so a control missing from values does not keep its setting from the
// rig before. State and parameters change only after the values are accepted; one unknown name in
// a preset refuses the whole load.
CommandResult finish_load(CommandContext& ctx, const Rig& rig, const ParamMap& values) {
  ParamMap params = default_param_map(voltarn_info.params);
  if (auto e = set_voltarn_params(params, values)) return CommandResult::error(*e);
  ctx.params = std::move(params);
  ctx.state = rig.to_json();
  return CommandResult::value(Json{{"rig", rig.name}});
}

CommandResult load_file(const Json& args, CommandContext& ctx, const std::string& given) {
  std::string path = given;
  if (given.size() >= 2 && given.starts_with("~/"))
    if (const char* home = std::getenv("HOME"); home && is_valid_utf8(home)) path = std::string(home) + "/" + given.substr(2);
  // The size is checked before anything is read, so a pipe or device cannot stall the command
  // and a huge file cannot fill memory.
  const auto read = read_regular_file(path, voltarn::kMaxNamFileBytes);
  if (const auto* fault = std::get_if<FileReadFault>(&read)) {
    if (fault->too_big) return CommandResult::error("that file is far too big for a NAM capture");
    return CommandResult::error("can't read " + echoed_text(given) + ": " + fault->reason);
  }
  auto capture = voltarn::read_nam_capture(std::get<std::string>(read), given);
  if (auto* e = std::get_if<std::string>(&capture)) return CommandResult::error(*e);
  const Json* inst = arg(args, "instrument");
  const bool bass = inst && inst->is_string() && parse_instrument_word(inst->get<std::string>()) == 1;
  const Json* cab = arg(args, "cab");
  const CabChoice choice = cab && cab->is_boolean() ? (cab->get<bool>() ? CabChoice::on : CabChoice::off)
                                                    : CabChoice::automatic;
  const Rig rig = Rig::from_capture(std::move(std::get<voltarn::Capture>(capture)),
                                    bass ? RigInstrument::bass : RigInstrument::guitar, choice);
  return finish_load(ctx, rig, {});
}

// Rebuilds the rig around the same NAM capture with the cabinet on or off. Unlike a file load it
// keeps the current controls, by passing the present parameters as the values.
CommandResult load_cab_alone(bool on, CommandContext& ctx) {
  Rig running = running_rig(ctx);
  if (!running.nam)
    return CommandResult::error(
        "cab alone switches the cabinet after a NAM capture; this Voltarn plays no NAM capture");
  // With the levels the capture's load matched for both choices nothing is played here; a rig saved
  // before it kept them matches its level afresh, which takes seconds.
  Rig rig = voltarn::capture_rig_with_cabinet(std::move(*running.nam), running.instrument, on, running.cab_levels);
  rig.name = running.name;
  // values is ctx.params itself here; finish_load reads it in full before replacing it, and that
  // order must stay.
  return finish_load(ctx, rig, ctx.params);
}

// Tries the loosest match last: a user preset, then a starting rig's full name, then part of a
// name or a voicing. A user preset therefore hides a starting rig of the same name, unless its
// state does not read.
CommandResult load_by_name(const std::string& text, CommandContext& ctx) {
  if (auto preset = find_user_preset(kId, text))
    if (auto rig = readable_rig(preset->state)) return finish_load(ctx, *rig, preset->params);
  const std::string key = to_lower_unicode(trim_unicode(text));
  const auto rigs = starting_rigs();
  for (const Rig& r : rigs)
    if (to_lower_unicode(r.name) == key) return finish_load(ctx, r, {});
  // Voicings are written with underscores: "high gain" becomes "high_gain" and so finds that
  // voicing.
  std::string underscored = key;
  std::replace(underscored.begin(), underscored.end(), ' ', '_');
  for (const Rig& r : rigs)
    if (to_lower_unicode(r.name).find(key) != std::string::npos || r.voicing == underscored)
      return finish_load(ctx, r, {});
  std::string starting, user;
  for (const Rig& r : rigs) starting += (starting.empty() ? "" : ", ") + r.name;
  for (const UserPreset& p : list_user_presets(kId)) user += (user.empty() ? "" : ", ") + p.name;
  return CommandResult::error("no rig '" + echoed_text(text) + "'. Starting rigs: " + starting + ". User rigs: " + user);
}

// A file that is not blank wins over rig, and cab then goes with it as the cabinet choice. cab
// switches the running rig only when no rig key is given; beside a rig name it is not read.
CommandResult voltarn_load(const Json& args, CommandContext& ctx) {
  const Json* file = arg(args, "file");
  if (file && file->is_string()) {
    const std::string trimmed(trim_unicode(file->get_ref<const std::string&>()));
    if (!trimmed.empty()) return load_file(args, ctx, trimmed);
  }
  const Json* rig = arg(args, "rig");
  const Json* cab = arg(args, "cab");
  if (!rig && cab && cab->is_boolean()) return load_cab_alone(cab->get<bool>(), ctx);
  if (!rig || !rig->is_string()) return CommandResult::error("give rig (a rig name) or file (a .nam capture)");
  return load_by_name(rig->get<std::string>(), ctx);
}

CommandResult voltarn_rigs(const Json& args, CommandContext&) {
  std::optional<int> only;
  if (const Json* inst = arg(args, "instrument"); inst && inst->is_string())
    only = parse_instrument_word(inst->get<std::string>());
  // The parsed word is compared with the enum's number, so guitar must stay 0 and bass 1. An
  // unknown word gives no filter and lists both.
  auto wanted = [&](RigInstrument i) { return !only || *only == static_cast<int>(i); };
  Json starting = Json::array();
  for (const Rig& r : starting_rigs()) {
    if (!wanted(r.instrument)) continue;
    starting.push_back(Json{{"about", std::string(voltarn::find_voicing(r.instrument, r.voicing).about)},
                            {"instrument", instrument_word(r.instrument)},
                            {"name", r.name},
                            {"voicing", r.voicing}});
  }
  Json user = Json::array();
  for (const UserPreset& p : list_user_presets(kId)) {
    const auto rig = readable_rig(p.state);
    if (!rig || !wanted(rig->instrument)) continue;
    const auto& rep = rig->report;
    // captured tells whether the rig has a report; score stays null unless that report was scored
    // with a finite result. A NAM rig shows "nam" in place of its voicing.
    user.push_back(Json{
        {"captured", rep.has_value()},
        {"instrument", instrument_word(rig->instrument)},
        {"nam", rig->nam ? Json(voltarn::nam_model_summary(*rig->nam)) : Json(nullptr)},
        {"name", p.name},
        {"score", rep && rep->scored && std::isfinite(rep->score) ? Json(rep->score) : Json(nullptr)},
        {"source", rep ? Json(rep->source) : Json(nullptr)},
        {"voicing", rig->nam ? std::string("nam") : rig->voicing}});
  }
  return CommandResult::value(
      Json{{"folder", user_presets_dir(kId).string()}, {"starting_rigs", starting}, {"user_rigs", user}});
}

// Works on a copy: the running rig keeps its name, target and A/B setting while the preset gets
// its own.
CommandResult voltarn_save(const Json& args, CommandContext& ctx) {
  const TextArg name = required_str_arg(args, "name");
  if (!name.ok()) return CommandResult::error(name.error);
  Rig rig = running_rig(ctx);
  const std::string trimmed(trim_unicode(name.value));
  rig.name = trimmed;
  // The preset goes without a target, so after loading it voltarn_ab refuses to switch on.
  rig.target.reset();
  rig.target_rms = 0.0;
  ParamMap values = ctx.params;
  values.erase("ab");
  std::string about;
  if (rig.nam) {
    about = "NAM capture (" + voltarn::nam_model_summary(*rig.nam) + ")";
  } else {
    about = std::string(voltarn::find_voicing(rig.instrument, rig.voicing).label) + " voicing";
    if (rig.report) about += ", captured from " + rig.report->source;
  }
  UserPreset preset;
  preset.name = trimmed;
  preset.type = std::string(kId);
  preset.category = instrument_word(rig.instrument);
  preset.about = about;
  preset.tags = {instrument_word(rig.instrument), rig.nam ? std::string("nam") : rig.voicing};
  preset.params = std::move(values);
  preset.state = rig.to_json();
  const PresetSaveResult saved = save_user_preset(preset);
  if (!saved.ok()) return CommandResult::error(saved.error);
  return CommandResult::value(Json{{"file", saved.path.string()}, {"saved", trimmed}});
}

}  // namespace

std::optional<int> parse_instrument_word(std::string_view text) {
  const std::string w = to_lower_unicode(trim_unicode(text));
  if (w == "gtr" || w == "guitar" || w == "electric guitar") return 0;
  if (w == "bass" || w == "bass guitar") return 1;
  return std::nullopt;
}

// Strips trailing letters, checks the shape by hand, then converts. "+2 dB" on a base of 3 loses "
// dB", reads 2 and gives 5; "-1.5dB" on 4 gives 2.5; "3dB" gives 3 whatever the base.
std::optional<double> voltarn_text_value(std::string_view text, double base) {
  std::string_view t = trim_unicode(text);
  // Trailing units and stray letters go ("3 dB", "3dB").
  while (!t.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character, so a
    // letter of several bytes goes whole.
    std::size_t start = t.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
    const Utf8Char c = decode_utf8(t, start);
    if (c.code == ' ' || is_unicode_alphabetic(c.code)) t.remove_suffix(t.size() - start);
    else break;
  }
  const bool relative = !t.empty() && (t.front() == '-' || t.front() == '+');
  std::string_view body = t;
  while (!body.empty() && body.front() == '+') body.remove_prefix(1);
  // An optional sign, digits with an optional point (or a point and digits), an optional exponent.
  std::size_t i = 0;
  // Checked by hand since strtod alone would also take hexadecimal, or stop early at stray text:
  // "0x10" and "3 4" give none here.
  if (i < body.size() && body[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  // Also catches texts of letters only, such as "inf", which were stripped to nothing.
  if (digits == 0) return std::nullopt;
  // A bare e at the end was already stripped as a letter, so "2e" reads as 2; "2e+" comes this far
  // and is refused.
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
    i = j;
  }
  if (i != body.size()) return std::nullopt;
  const double v = std::strtod(std::string(body).c_str(), nullptr);
  return relative ? base + v : v;
}

// An unknown name is answered with not_handled, not an error, so the caller can tell it from a
// command that failed.
CommandResult run_voltarn_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (name == "voltarn_set") return voltarn_set(args, ctx);
  if (name == "voltarn_ab") return voltarn_ab(args, ctx);
  if (name == "voltarn_load") return voltarn_load(args, ctx);
  if (name == "voltarn_rigs") return voltarn_rigs(args, ctx);
  if (name == "voltarn_save") return voltarn_save(args, ctx);
  return CommandResult::not_handled();
}

}  // namespace hm
