/*
 * Carries out the Calmyr commands: patching the sound in a command context and saving it as a user
 * preset. A patch picks its starting sound from a user preset, a factory preset, the defaults or
 * the current parameters, then lays the edits over it. The work is done on a copy of the
 * parameters, and the context is written only once every step has succeeded. The preset name
 * travels beside the parameters in the state text, so both are updated together.
 */
#include "engine/commands/calmyr.h"

#include <cctype>
#include <cmath>

#include "engine/commands/args.h"
#include "engine/dsp/calmyr/calmyr_describe.h"
#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/step_pattern.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/presets/user_presets.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Rows whose numbers are their option labels (footage, sub octave, slope in dB), not indices.
constexpr std::string_view kLabelRows[] = {"sub_octave", "osc1_octave", "osc2_octave", "osc3_octave", "slope"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 text can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string category_list() {
  std::string out;
  for (std::string_view c : calmyr_categories()) out += (out.empty() ? "" : ", ") + std::string(c);
  return out;
}

// The factory preset named by "category" and "preset"; none when neither is given.
std::variant<const CalmyrPreset*, std::string> pick_factory_preset(const Json& args) {
  // A field of the wrong kind counts as not given, so a numeric "preset" selects nothing and
  // raises no error.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const std::optional<std::string> preset = text("preset");
  std::optional<std::string> category = text("category");
  if (category) {
    *category = lower_ascii(*category);
    bool known = false;
    for (std::string_view c : calmyr_categories()) known = known || c == *category;
    if (!known) return "no category '" + echoed_text(*category) + "'. Categories: " + category_list();
  }
  // A preset named without a category is searched for in the whole factory bank; with one, the
  // search below stays inside the category.
  if (preset && !category) return calmyr_find_preset(*preset);
  if (!category) return static_cast<const CalmyrPreset*>(nullptr);
  const std::string wanted = preset ? lower_ascii(*preset) : std::string();
  for (const CalmyrPreset& p : calmyr_factory_presets()) {
    if (p.category != *category) continue;
    if (!preset) return &p;
    // The first match in factory order wins. The two tests run in opposite directions: the name
    // must contain the wanted text, while the wanted text must contain the tag, so "warm pad"
    // finds a preset tagged "pad". An empty text matches the category's first preset.
    bool hit = lower_ascii(p.name).find(wanted) != std::string::npos;
    for (const auto& tag : p.tags) hit = hit || wanted.find(lower_ascii(tag)) != std::string::npos;
    if (hit) return &p;
  }
  if (!preset) return std::string("empty category");
  return "no " + echoed_text(*category) + " preset like '" + echoed_text(*preset) + "'";
}

CommandResult calmyr_patch_command(const Json& args, CommandContext& ctx) {
  // State text that cannot be read counts as no state, so the patch goes on without a preset name.
  CalmyrState state = ctx.state ? CalmyrState::from_json(*ctx.state).value_or(CalmyrState{}) : CalmyrState{};
  const Json* applied = &args;
  // Worked on a copy so that a failure leaves the context as it came, whoever the caller is.
  ParamMap params = ctx.params;
  Json without_preset;
  const bool init = args.is_object() && args.value("init", Json()).is_boolean() && args["init"].get<bool>();
  // User presets are tried first and win over a factory preset of the same name. Giving a category
  // skips them.
  if (args.is_object() && args.contains("preset") && args["preset"].is_string() && !args.contains("category")) {
    if (auto user = find_user_preset("calmyr", args["preset"].get<std::string>())) {
      // Loading the user preset and then resetting it away would report a load that did not stay.
      if (init) return CommandResult::error("init cannot be combined with the user preset '" + echoed_text(user->name) + "'");
      // The name is taken out so that calmyr_apply_patch does not look for it among the factory
      // presets; the other fields still apply on top of the user preset.
      without_preset = args;
      without_preset.erase("preset");
      applied = &without_preset;
      // User presets are saved with their non-default values only, so loading must start from the
      // defaults or values of the previous sound would remain.
      params = default_param_map(calmyr_info.params);
      if (auto e = calmyr_set_named_params(params, user->params)) return CommandResult::error(*e);
      state.preset = user->name;
    }
  }
  auto loaded = calmyr_apply_patch(params, *applied);
  if (auto* e = std::get_if<std::string>(&loaded)) return CommandResult::error(*e);
  // A factory preset replaces the stored name and a bare init clears it. Edits alone keep it, so
  // an altered preset still goes by its name.
  if (const CalmyrPreset* p = std::get<const CalmyrPreset*>(loaded))
    state.preset = p->name;
  else if (init && applied == &args)
    state.preset.reset();
  ctx.params = std::move(params);
  ctx.state = state.to_json();
  // Reads the context's parameters, since the local map has been moved from.
  return CommandResult::value(describe_calmyr_patch(ctx.params, state.preset));
}

}  // namespace

std::variant<const CalmyrPreset*, std::string> calmyr_apply_patch(ParamMap& params, const Json& args) {
  const CalmyrPreset* loaded = nullptr;
  if (args.is_object()) {
    auto picked = pick_factory_preset(args);
    if (auto* e = std::get_if<std::string>(&picked)) return *e;
    loaded = std::get<const CalmyrPreset*>(picked);
    // A preset outranks "init" when both are given. With neither, the edits build on the
    // parameters passed in.
    if (loaded)
      params = loaded->params;
    else if (auto it = args.find("init"); it != args.end() && it->is_boolean() && it->get<bool>())
      params = default_param_map(calmyr_info.params);
  }
  // Adds the rows the map lacks and leaves the others alone, so the steps below find every row.
  // This happens even when `args` is not an object.
  for (const ParamSpec& row : calmyr_info.params)
    if (!params.contains(row.name)) params.emplace(std::string(row.name), row.default_value);
  if (!args.is_object()) return loaded;

  if (auto it = args.find("params"); it != args.end() && it->is_object()) {
    ParamMap edits;  // nlohmann's object keeps its keys sorted, so this is ascending key order
    // All values are converted before the first is stored, so one that cannot be read stops the
    // step with none of "params" applied.
    for (const auto& [name, value] : it->items()) {
      Checked<double> v = calmyr_json_param_value(name, value);
      if (!v.ok()) return v.error;
      edits.emplace(name, *v.value);
    }
    if (auto e = calmyr_set_named_params(params, edits)) return *e;
  }
  // Mods go in one at a time: when the third fails, the first two are already in `params`.
  if (auto it = args.find("mods"); it != args.end() && it->is_array())
    for (const Json& mod : *it)
      if (auto e = calmyr_add_mod(params, mod)) return *e;
  // Written last, so the pattern wins over rows that "params" or "mods" set as well. A text that
  // does not parse writes nothing.
  if (auto it = args.find("pattern"); it != args.end() && it->is_string()) {
    auto pattern = parse_step_pattern(it->get<std::string>());
    if (!pattern.ok()) return pattern.error;
    write_step_pattern(params, *pattern.value);
  }
  return loaded;
}

Checked<double> calmyr_json_param_value(std::string_view name, const Json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    for (std::string_view label_row : kLabelRows) {
      if (name != label_row) continue;
      // Both lookups are dereferenced unchecked, so each name in kLabelRows must be a Calmyr
      // parameter with options.
      const auto options = *calmyr_enum_options(*calmyr_param_index(name));
      std::string labels;
      // The label's index is the result: with options "12" and "24", the number 24 gives 1, and 13
      // fails with both listed. Negative zero is turned into plain zero before it is compared as
      // text.
      for (std::size_t k = 0; k < options.size(); ++k) {
        // A whole number compared as a double: no integer conversion for 1e300 or NaN to trip on.
        if (std::isfinite(v) && v == std::trunc(v) && format_plain(v == 0 ? 0.0 : v) == options[k])
          return Checked<double>{static_cast<double>(k), {}};
        labels += (k ? ", " : "") + std::string(options[k]);
      }
      return Checked<double>::fail(std::string(name) + " is one of: " + labels);
    }
    // Numbers for other rows pass as they are; neither the name nor the range is checked at this
    // point.
    return Checked<double>{v, {}};
  }
  if (value.is_boolean()) return Checked<double>{value.get<bool>() ? 1.0 : 0.0, {}};
  if (value.is_string()) {
    auto read = parse_calmyr_value(name, value.get<std::string>());
    // An empty answer means the name is unknown. A known name with a bad text comes back as a
    // result carrying its own error.
    if (!read) return Checked<double>::fail("Calmyr has no parameter '" + echoed_text(name) + "'");
    return *read;
  }
  return Checked<double>::fail("'" + echoed_text(name) + "' needs a number or a name");
}


CommandResult calmyr_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != "calmyr") return CommandResult::not_handled();
  if (name == "calmyr_preset_save") return calmyr_preset_save(args, ctx);
  if (name == "calmyr_patch") return calmyr_patch_command(args, ctx);
  return CommandResult::not_handled();
}

CommandResult calmyr_preset_save(const Json& args, CommandContext& ctx) {
  TextArg name = required_str_arg(args, "name");
  // Past this check `args` is known to be an object, which the field lookups below rely on.
  if (!name.ok()) return CommandResult::error(name.error);
  std::string_view trimmed = trim_unicode(name.value);
  // Compared without surrounding space and letter case, so padding or capitals do not get a
  // factory name through.
  for (const auto& factory : calmyr_factory_preset_names())
    if (equals_ignoring_ascii_case(trimmed, factory))
      return CommandResult::error("'" + echoed_text(name.value) + "' is a factory preset; save yours under another name");

  UserPreset preset;
  preset.name = name.value;
  preset.type = "calmyr";
  if (auto t = args.find("tags"); t != args.end() && t->is_array())
    for (const auto& tag : *t)
      if (tag.is_string()) preset.tags.push_back(tag.get<std::string>());
  if (auto c = args.find("category"); c != args.end() && c->is_string())
    preset.category = to_lower_unicode(c->get<std::string>());
  if (auto a = args.find("about"); a != args.end() && a->is_string()) preset.about = a->get<std::string>();
  preset.params = non_default_params(calmyr_info.params, ctx.params);

  PresetSaveResult saved = save_user_preset(preset);
  if (!saved.ok()) return CommandResult::error(saved.error);
  // Set only after the save has succeeded, so the state does not name a preset that was not
  // stored.
  ctx.state = CalmyrState{name.value}.to_json();
  return CommandResult::value(Json{{"file", saved.path.string()}, {"saved", name.value}, {"type", "calmyr"}});
}

}  // namespace hm
