/*
 * Applies a JSON patch to a parameter map and finds factory presets by loose names. The preset is
 * resolved first and replaces the map, then parameters, modulation rows and rack order are worked
 * in, so each step builds on what the earlier ones wrote. The apply helpers return an empty
 * optional on success or an error text, which ends the run at once. Name lookups go from equal
 * keys to contained keys to ranked words.
 */
#include "engine/dsp/orvo/presets/patch_json.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/preset_names.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Used for the error text only; the check goes by orvo_preset_categories, so a category added
// there has to be added here too.
constexpr std::string_view kCategoryList =
    "bass, lead, supersaw, pluck, keys, pad, strings, brass, bell, arp, fx, drums, vocal, texture, huge, funk, "
    "house, electro, dubstep, dnb, drone, edm, synthwave";

// Also just for an error text; unit_index takes its names from orvo_rack_unit_name.
constexpr std::string_view kUnitList =
    "dist, filter, chorus, phaser, flanger, eq, comp, delay, reverb, shimmer, dimension, shifter, resonator, gate, "
    "tape, wah, pump";

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string names_of(const std::vector<const FactoryPreset*>& presets, std::size_t most) {
  std::string out;
  for (std::size_t k = 0; k < presets.size() && k < most; ++k)
    out += (k ? ", " : "") + std::string(presets[k]->name);
  return out;
}

std::optional<std::string> string_at(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool true_at(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  // Only a JSON true counts; 1 or "true" reads as false.
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The first of the keys holding a string; other values count as absent.
std::optional<std::string> first_string(const Json& object, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (auto s = string_at(object, key)) return s;
  return std::nullopt;
}

std::optional<std::string> apply_params(ParamMap& map, const Json& params) {
  if (params.is_null()) return std::nullopt;
  if (!params.is_object()) return std::string("'params' must be an object of parameter name to number or name");
  // Edits are gathered and handed over in one call, so a value that cannot be read returns before
  // the map is touched.
  ParamMap edits;  // the object keeps its keys sorted, so edits go in name order
  for (const auto& [name, value] : params.items()) {
    if (value.is_number()) {
      edits.emplace(name, value.get<double>());
    } else if (value.is_boolean()) {
      edits.emplace(name, value.get<bool>() ? 1.0 : 0.0);
    } else if (value.is_string()) {
      auto read = orvo_param_from_text(name, value.get<std::string>());
      if (!read) return "Orvo has no parameter '" + echoed_text(name) + "'";
      if (auto* e = std::get_if<std::string>(&*read)) return std::move(*e);
      edits.emplace(name, std::get<double>(*read));
    } else {
      return name + " must be a number or a name";
    }
  }
  return orvo_set_named_params(map, edits);
}

std::optional<std::string> apply_mods(ParamMap& map, const Json& mods) {
  if (mods.is_null()) return std::nullopt;
  if (!mods.is_array()) return std::string("'mods' must be an array of { from, to, amount, via? }");
  // Rows are added one by one, so an error leaves the earlier mods of the array in the map.
  for (const Json& mod : mods) {
    // An item that is not an object yields no source and fails here, before the lookups below
    // treat it as one.
    const std::optional<std::string> from = mod.is_object() ? first_string(mod, {"from", "source", "src"}) : std::nullopt;
    if (!from) return std::string("each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)");
    const std::optional<std::string> to = first_string(mod, {"to", "destination", "dst"});
    if (!to) return std::string("each mod needs \"to\" (a parameter name such as filter1_cutoff)");
    const Json* amount = nullptr;
    // The first key present wins even if its value is no number: "amt" as a string beside a
    // numeric "depth" is an error. The text keys differ, since first_string passes over values of
    // the wrong type.
    for (std::string_view key : {"amount", "amt", "depth"})
      if (auto it = mod.find(key); it != mod.end() && !amount) amount = &*it;
    if (!amount || !amount->is_number())
      return std::string("each mod needs a numeric \"amount\" (-1 to 1; 0 removes it)");
    const std::optional<std::string> via = string_at(mod, "via");
    auto added = orvo_add_mod(map, *from, *to, amount->get<double>(),
                              via ? std::optional<std::string_view>(*via) : std::nullopt);
    if (auto* e = std::get_if<std::string>(&added)) return std::move(*e);
  }
  return std::nullopt;
}

std::optional<std::size_t> unit_index(std::string_view name) {
  // These two long names map to fixed indices, which must stay the places of dist and comp in the
  // order of orvo_rack_unit_name.
  if (name == "distortion") return 0;
  if (name == "compressor") return 6;
  for (std::size_t u = 0; u < kRackUnits; ++u)
    if (orvo_rack_unit_name(u) == name) return u;
  return std::nullopt;
}

std::optional<std::string> apply_fx_order(ParamMap& map, const Json& order) {
  if (order.is_null()) return std::nullopt;
  if (!order.is_array()) return std::string("'fx_order' must be an array of unit names");
  std::vector<std::size_t> wanted;
  for (const Json& item : order) {
    if (!item.is_string()) return std::string("fx_order takes unit names");
    const std::string given = item.get<std::string>();
    std::string_view name;
    // Lowered and stripped of its prefix, "FX_Delay" is looked up as "delay". The string has to
    // outlive `name`, which only views it.
    const std::string lowered = lower_ascii(given);
    name = lowered;
    while (name.starts_with("fx_")) name.remove_prefix(3);
    const auto unit = unit_index(name);
    if (!unit) return "unknown effects unit '" + echoed_text(given) + "'. Units: " + std::string(kUnitList);
    // A unit named twice keeps its first place.
    if (std::find(wanted.begin(), wanted.end(), *unit) == wanted.end()) wanted.push_back(*unit);
  }
  // Units the patch leaves out follow in their current order: with dist, filter, chorus in the
  // rack, ["chorus"] gives chorus, dist, filter.
  for (std::uint64_t unit : orvo_map_rack_order(map))
    if (std::find(wanted.begin(), wanted.end(), unit) == wanted.end()) wanted.push_back(unit);
  // Places count from 1 and are written for the units that merely followed as well, so no two
  // entries of the list share one.
  for (std::size_t place = 0; place < wanted.size(); ++place)
    orvo_set_row_value(map, kRackFirstRow + kRackOffsets[wanted[place]] + 1, static_cast<double>(place + 1));
  return std::nullopt;
}

}  // namespace

std::vector<const FactoryPreset*> orvo_rank_presets(const std::vector<std::string>& words) {
  struct Ranked {
    const FactoryPreset* preset;
    int points;
  };
  std::vector<Ranked> kept;
  for (const FactoryPreset& p : factory_presets()) {
    const std::string name = orvo_normalised_key(p.name);
    const std::string category = orvo_normalised_key(p.category);
    const std::string description = lower_ascii(p.description);
    int points = 0;
    bool every = true;
    // Each word scores once, at the first place that matches: 4 for the name, 3 for category or
    // tag, 1 for the description. A word in the name and another equal to a tag make 7. Tags must
    // equal the word; the other places need only contain it.
    for (const std::string& w : words) {
      bool tagged = false;
      for (std::string_view tag : p.tags) tagged = tagged || orvo_normalised_key(tag) == w;
      if (name.find(w) != std::string::npos) points += 4;
      else if (category.find(w) != std::string::npos) points += 3;
      else if (tagged) points += 3;
      else if (description.find(w) != std::string::npos) points += 1;
      else every = false;
    }
    // One unmatched word drops the preset, whatever its points. An empty word list keeps them all
    // with 0 points.
    if (every) kept.push_back({&p, points});
  }
  // The stable sort leaves presets with equal points in the factory list's order.
  std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) { return a.points > b.points; });
  std::vector<const FactoryPreset*> out;
  for (const Ranked& r : kept) out.push_back(r.preset);
  return out;
}

PresetLookup orvo_find_preset(std::string_view name) {
  const std::string query = orvo_canonical_preset_name(name);
  const std::string key = orvo_normalised_key(query);
  // Equality is tried over the whole list first, so a name that is also part of longer names still
  // finds its own preset.
  for (const FactoryPreset& p : factory_presets())
    if (orvo_normalised_key(p.name) == key) return &p;
  // An empty key is contained in every name and would match the whole list.
  if (!key.empty()) {
    std::vector<const FactoryPreset*> containing;
    for (const FactoryPreset& p : factory_presets())
      if (orvo_normalised_key(p.name).find(key) != std::string::npos) containing.push_back(&p);
    if (containing.size() == 1) return containing.front();
    if (containing.size() > 1) return "'" + echoed_text(query) + "' matches several presets: " + names_of(containing, 10);
  }
  const std::string none = "no preset named '" + echoed_text(query) + "'. synth_presets lists them by category";
  std::vector<std::string> words;
  // Words with fewer than three characters after normalising are dropped, as they would match
  // almost anywhere.
  for (std::string_view w : split_words(query))
    if (std::string k = orvo_normalised_key(w); k.size() >= 3) words.push_back(std::move(k));
  if (words.empty()) return none;
  const auto ranked = orvo_rank_presets(words);
  if (ranked.empty()) return none;
  // A single candidate counts as the answer; several become an error that names up to eight, best
  // first.
  if (ranked.size() == 1) return ranked.front();
  return "no preset named '" + echoed_text(query) + "'. Closest: " + names_of(ranked, 8);
}

PresetLookup resolve_patch_preset(const Json& patch) {
  const FactoryPreset* none = nullptr;
  if (!patch.is_object()) return none;
  std::optional<std::string> category = string_at(patch, "category");
  if (category) {
    const std::string given = *category;
    *category = lower_ascii(*category);
    const auto known = orvo_preset_categories();
    if (std::find(known.begin(), known.end(), *category) == known.end())
      return "unknown category '" + echoed_text(given) + "'. Categories: " + std::string(kCategoryList);
  }
  const std::optional<std::string> preset = string_at(patch, "preset");
  if (!preset) {
    // A category alone picks its first preset in list order.
    if (category)
      for (const FactoryPreset& p : factory_presets())
        if (p.category == *category) return &p;
    return none;
  }
  if (!category) return orvo_find_preset(*preset);
  auto found = orvo_find_preset(*preset);
  // The plain lookup counts only if its preset lies in the category. Otherwise, even when it
  // failed because several names matched, the best-ranked preset inside the category is taken.
  if (auto* p = std::get_if<const FactoryPreset*>(&found); p && (*p)->category == *category) return *p;
  std::vector<std::string> words;
  for (std::string_view w : split_words(*preset)) words.push_back(orvo_normalised_key(w));
  for (const FactoryPreset* p : orvo_rank_presets(words))
    if (p->category == *category) return p;
  return "no '" + *category + "' preset matches '" + echoed_text(*preset) + "' (synth_presets category=" + *category +
         " lists them)";
}

PresetLookup apply_patch_json(ParamMap& map, const Json& patch) {
  PresetLookup resolved = resolve_patch_preset(patch);
  // Returns before the map is touched, so a preset that cannot be resolved changes nothing.
  if (std::holds_alternative<std::string>(resolved)) return resolved;
  const FactoryPreset* loaded = std::get<const FactoryPreset*>(resolved);
  // A resolved preset wins over "init". With neither, the patch edits the map as it stands.
  if (loaded)
    map = loaded->params;
  else if (patch.is_object() && true_at(patch, "init"))
    map.clear();
  if (!patch.is_object()) return loaded;

  // An absent key counts as success; a null value reaches the helper, which treats it the same
  // way.
  const auto step = [&](std::string_view key, auto apply) -> std::optional<std::string> {
    const auto it = patch.find(key);
    return it == patch.end() ? std::nullopt : apply(map, *it);
  };
  if (auto e = step("params", apply_params)) return *e;
  // Cleared after the preset and "params" but before "mods", so inherited rows go and the patch's
  // own remain.
  if (true_at(patch, "mods_replace"))
    for (std::size_t slot = 0; slot < kOrvoModSlots; ++slot) orvo_clear_mod_slot(map, slot);
  if (auto e = step("mods", apply_mods)) return *e;
  // Comes last so that the units it does not name keep the order the preset or "params" gave them.
  if (auto e = step("fx_order", apply_fx_order)) return *e;
  return loaded;
}

}  // namespace hm
