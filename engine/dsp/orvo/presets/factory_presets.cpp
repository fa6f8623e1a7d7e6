/*
 * Parses line-based preset text into a list and keeps the parsed built-in list for the process. A
 * line starting with = opens a preset, and the lines below it write into that newest preset until
 * the next header: @ takes over another preset's parameters, mod: adds modulation rows, and other
 * sections set parameters under a name prefix. The first step that fails ends the parse with its
 * line number.
 */
#include "engine/dsp/orvo/presets/factory_presets.h"

#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/util/number_text.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::string_view kCategories[] = {"bass",  "lead",    "supersaw", "pluck",   "keys",  "pad",
                                            "strings", "brass", "bell",     "arp",     "vocal", "fx",
                                            "texture", "drums", "huge",     "funk",    "house", "electro",
                                            "dubstep", "dnb",   "drone",    "edm",     "synthwave"};

constexpr std::string_view kRackSections[] = {"eq",    "wah",   "dist",   "comp",    "gate",    "tape",
                                              "pump",  "delay", "chorus", "phaser",  "reverb",  "flanger",
                                              "shimmer", "shifter", "dimension", "resonator"};

// What a section line writes: names start with `prefix`; a group with a switch is turned on by
// any of its lines.
struct Section {
  std::string prefix;
  bool has_switch = false;
};

std::optional<Section> section_of(std::string_view s) {
  const std::string own = std::string(s) + "_";
  // The empty prefix means that keys on a `set:` line are full parameter names.
  if (s == "set") return Section{"", false};
  if (s.starts_with("env") || s.starts_with("lfo")) return Section{own, false};
  if (s == "sub" || s == "noise" || s.starts_with("osc") || (s.starts_with("filter") && s.size() >= 6))
    return Section{own, true};
  // Names starting with "filter" are already taken by the sections above, so the rack's filter has
  // its own spelling and prefix.
  if (s == "fxfilter") return Section{"fx_filter_", true};
  for (std::string_view r : kRackSections)
    if (s == r) return Section{"fx_" + own, true};
  return std::nullopt;
}

std::string_view envelope_key(std::string_view key) {
  struct Short { std::string_view from, to; };
  static constexpr Short kShort[] = {{"a", "attack_ms"},     {"d", "decay_ms"},      {"h", "hold_ms"},
                                     {"r", "release_ms"},    {"s", "sustain"},       {"ac", "attack_curve"},
                                     {"dc", "decay_curve"},  {"rc", "release_curve"}};
  for (const Short& k : kShort)
    if (key == k.from) return k.to;
  // Keys outside the table pass unchanged, so `attack_ms=5` works as well as `a=5`.
  return key;
}

std::optional<std::string> store(ParamMap& map, std::string_view name, double value) {
  return orvo_set_named_params(map, ParamMap{{std::string(name), value}});
}

// `steps=1,-1,0.5`: the count, the steps shape and each step in turn.
std::optional<std::string> store_step_list(ParamMap& map, const std::string& prefix, std::string_view list) {
  // On lfo1 the example stores lfo1_steps = 3, lfo1_shape = steps, then lfo1_s1 = 1, lfo1_s2 = -1
  // and lfo1_s3 = 0.5. Step names count from 1.
  const auto items = split_text(list, ',');
  if (auto e = orvo_set_param_text(map, prefix + "steps", std::to_string(items.size()))) return e;
  if (auto e = orvo_set_param_text(map, prefix + "shape", "steps")) return e;
  for (std::size_t k = 0; k < items.size(); ++k)
    if (auto e = orvo_set_param_text(map, prefix + "s" + std::to_string(k + 1), items[k])) return e;
  return std::nullopt;
}

// One `key=value` token of a section line.
std::optional<std::string> apply_setting(ParamMap& map, std::string_view section, const Section& sec,
                                         std::string_view key, std::string_view value) {
  // Only a value with a comma is a list; `steps=8` falls through and sets the count alone.
  if (section.starts_with("lfo") && key == "steps" && value.find(',') != std::string_view::npos)
    return store_step_list(map, sec.prefix, value);
  if (section.starts_with("env")) key = envelope_key(key);
  return orvo_set_param_text(map, sec.prefix + std::string(key), value);
}

// One `source>destination=amount*via` token of a `mod:` line.
std::optional<std::string> apply_mod(ParamMap& map, std::string_view token) {
  // A missing `=` gives npos, which substr accepts as a length, so the head can be cut before the
  // check below. The `>` is searched in the head only and must therefore stand before the `=`.
  const std::size_t eq = token.find('=');
  const std::string_view head = token.substr(0, eq);
  const std::size_t arrow = head.find('>');
  if (eq == std::string_view::npos || arrow == std::string_view::npos)
    return "bad mod '" + std::string(token) + "'";
  std::string_view rest = token.substr(eq + 1);
  std::optional<std::string_view> via;
  // `lfo1>filter1_cutoff=0.5*macro1` leaves "0.5" as the amount and "macro1" as the via. A `*`
  // with nothing behind it counts as no via.
  if (const std::size_t star = rest.find('*'); star != std::string_view::npos) {
    if (star + 1 < rest.size()) via = rest.substr(star + 1);
    rest = rest.substr(0, star);
  }
  const auto amount = parse_number(rest);
  if (!amount) return "bad amount in '" + std::string(token) + "'";
  auto added = orvo_add_mod(map, head.substr(0, arrow), head.substr(arrow + 1), *amount, via);
  if (auto* e = std::get_if<std::string>(&added)) return std::move(*e);
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> orvo_preset_categories() { return kCategories; }

std::optional<std::string> orvo_set_param_text(ParamMap& map, std::string_view name, std::string_view text) {
  // Must come first: the dereference of `read` below relies on the name being known.
  if (!orvo_param_index(name)) return "no parameter '" + std::string(name) + "'";
  std::optional<double> value = parse_number(text);
  if (!value) {
    auto read = orvo_param_from_text(name, text);
    if (auto* e = std::get_if<std::string>(&*read)) return std::move(*e);
    value = std::get<double>(*read);
  }
  return store(map, name, *value);
}

std::variant<std::vector<FactoryPreset>, std::string> parse_factory_presets(std::string_view text) {
  std::vector<FactoryPreset> list;
  std::size_t number = 0;
  // Captures the counter by reference, so the message carries the line being parsed when it is
  // called.
  const auto failure = [&](const std::string& why) {
    return "presets.txt line " + std::to_string(number) + ": " + why;
  };
  for (std::string_view raw : split_text(text, '\n')) {
    // Counted before blank and comment lines are skipped, so the number matches the text's own
    // lines, starting at 1.
    ++number;
    const std::string_view line = trim_unicode(raw);
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '=') {
      auto fields = split_text(line.substr(1), '|');
      for (auto& f : fields) f = trim_unicode(f);
      // The tags field may be empty, but its separator has to be there.
      if (fields.size() < 4) return failure("header needs name | category | description | tags");
      bool known = false;
      for (std::string_view c : kCategories) known = known || c == fields[1];
      if (!known) return failure("unknown category '" + std::string(fields[1]) + "'");
      FactoryPreset p{fields[0], fields[1], fields[2], {}, {}};
      // The fifth field is optional; without it the preset gets no level entry here.
      if (fields.size() >= 5) {
        const auto level = parse_number(fields[4]);
        if (!level) return failure("bad level");
        if (auto e = store(p.params, "level_db", *level)) return failure(*e);
      }
      for (std::string_view tag : split_text(fields[3], ','))
        if (!trim_unicode(tag).empty()) p.tags.push_back(trim_unicode(tag));
      // Appended only once the whole header has passed its checks.
      list.push_back(std::move(p));
      continue;
    }
    if (list.empty()) return failure("settings before the first preset");
    // Fetched anew for each line, because push_back may move the presets and leave an older
    // reference dangling.
    FactoryPreset& preset = list.back();

    if (line.front() == '@') {
      const std::string_view base_name = trim_unicode(line.substr(1));
      const FactoryPreset* base = nullptr;
      // Names must match exactly, including case; if two presets share a name, the first one is
      // taken.
      for (const FactoryPreset& p : list)
        if (p.name == base_name) {
          base = &p;
          break;
        }
      if (!base) return failure("no earlier preset '" + std::string(base_name) + "'");
      // The level is the preset's own calibration, never the base's.
      std::optional<double> own_level;
      if (auto it = preset.params.find("level_db"); it != preset.params.end()) own_level = it->second;
      // The copy replaces the whole map, so settings written above the @ line are lost, apart from
      // the level. Lines that change the base belong below it. With a base level of -4 and an own
      // level of -2 the result keeps -2; with no own level it has no entry.
      ParamMap copy = base->params;
      copy.erase("level_db");
      if (own_level) copy.emplace("level_db", *own_level);
      preset.params = std::move(copy);
      continue;
    }

    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return failure("expected 'section: key=value'");
    const std::string_view section = trim_unicode(line.substr(0, colon));
    const auto tokens = split_words(line.substr(colon + 1));
    // Handled before section_of, which does not know "mod" and would report an unknown section.
    if (section == "mod") {
      for (std::string_view token : tokens)
        if (auto e = apply_mod(preset.params, token)) return failure(*e);
      continue;
    }
    const auto sec = section_of(section);
    if (!sec) return failure("unknown section '" + std::string(section) + "'");
    // Runs before the tokens, so `delay:` alone switches the unit on, while an `on=0` on the same
    // line is applied later and wins.
    if (sec->has_switch)
      if (auto e = store(preset.params, sec->prefix + "on", 1.0)) return failure(*e);
    for (std::string_view token : tokens) {
      const std::size_t eq = token.find('=');
      if (eq == std::string_view::npos) return failure("expected key=value, got '" + std::string(token) + "'");
      if (auto e = apply_setting(preset.params, section, *sec, token.substr(0, eq), token.substr(eq + 1)))
        return failure(std::string(section) + ": " + std::string(token) + ": " + *e);
    }
  }
  return list;
}

const std::vector<FactoryPreset>& factory_presets() {
  // The lambda runs once, on the first call. The list is const and static, so pointers to its
  // presets, as the preset lookups return them, stay valid while the process runs.
  static const std::vector<FactoryPreset> list = [] {
    auto parsed = parse_factory_presets(orvo_factory_preset_text());
    if (auto* presets = std::get_if<std::vector<FactoryPreset>>(&parsed)) return std::move(*presets);
    return std::vector<FactoryPreset>{};
  }();
  return list;
}

}  // namespace hm
