/*
 * Reads the line-based preset text into CalmyrPreset records and looks them up by name. A header
 * line opens a preset filled with the defaults, the lines below it change its parameters, and the
 * next header or the end of the text closes it. The factory list is parsed once and then shared,
 * so the pointers and names handed out refer to that one list. Values set by name pass through
 * calmyr_set_named_params and modulations through calmyr_add_mod, so preset text gets the same
 * limits and messages as other edits. CalmyrState keeps only a preset's name, as JSON.
 */
#include "engine/dsp/calmyr/calmyr_presets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/dsp/calmyr/step_pattern.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::string_view kCategoryOrder[] = {"bass", "lead", "brass", "keys", "pad",   "sequence",
                                               "arp",  "sync", "fx",    "perc", "modern"};

// Wraps the value in a map of one entry so that it gets the name check, limits and rounding of the
// shared setter.
std::optional<std::string> store(ParamMap& params, std::string_view name, double value) {
  return calmyr_set_named_params(params, ParamMap{{std::string(name), value}});
}

// One settings token: an envelope, a modulation row or a parameter by name.
std::optional<std::string> apply_token(ParamMap& params, std::string_view token) {
  const std::size_t eq = token.find('=');
  if (eq == std::string_view::npos) return "'" + echoed_text(token) + "' is not name=value";
  const std::string_view key = token.substr(0, eq), value = token.substr(eq + 1);
  if (key == "fenv" || key == "aenv") {
    // The four numbers go to the stages in order: "fenv=5,200,0.5,300" sets fenv_attack_ms to 5,
    // fenv_decay_ms to 200, fenv_sustain to 0.5 and fenv_release_ms to 300.
    const auto parts = split_text(value, ',');
    if (parts.size() != 4) return std::string(key) + "=attack,decay,sustain,release";
    static constexpr std::string_view kStages[] = {"_attack_ms", "_decay_ms", "_sustain", "_release_ms"};
    for (std::size_t k = 0; k < 4; ++k) {
      auto number = parse_number(parts[k]);
      if (!number) return "bad number in " + std::string(token);
      std::string name(key);
      name += kStages[k];
      if (auto e = store(params, name, *number)) return e;
    }
    return std::nullopt;
  }
  if (key == "mod" || key == "wmod") {
    const std::size_t colon = value.find(':');
    // The arrow is looked for only before the colon. In "lfo1>cutoff:0.3" the arrow is at 4 and
    // the colon at 11, so the destination is the 11 - 4 - 1 = 6 characters from 5, "cutoff".
    const std::size_t arrow = colon == std::string_view::npos ? colon : value.substr(0, colon).find('>');
    if (arrow == std::string_view::npos) return std::string(key) + "=source>destination:amount";
    auto amount = parse_number(value.substr(colon + 1));
    if (!amount) return "bad amount in " + std::string(token);
    // An infinite or NaN amount becomes null, which calmyr_add_mod refuses as not a number.
    // "wheel" is given for both keys, so a plain mod also clears a flag left in the row.
    Json mod{{"from", value.substr(0, arrow)},
             {"to", value.substr(arrow + 1, colon - arrow - 1)},
             {"amount", std::isfinite(*amount) ? Json(*amount) : Json(nullptr)},
             {"wheel", key == "wmod"}};
    return calmyr_add_mod(params, mod);
  }
  auto row = calmyr_param_index(key);
  if (!row) return "no parameter '" + echoed_text(key) + "'";
  std::optional<double> number;
  // Enum rows skip the number parser because their options can look like numbers: "slope=12" names
  // the option "12", which is stored as its position 1.
  if (!calmyr_enum_options(*row)) number = parse_number(value);
  // Also reached by other rows whose text isn't a bare number, such as "on" for a bool row.
  if (!number) {
    auto word = parse_calmyr_value(key, value);
    if (!word) return "no parameter '" + echoed_text(key) + "'";
    if (!word->ok()) return word->error;
    number = *word->value;
  }
  return store(params, key, *number);
}

// Letters and digits only, ASCII lower case: how names are compared in a lookup.
std::string reduced(std::string_view text) {
  // The casts to unsigned char are needed because isalnum and tolower are undefined for negative
  // char values, which bytes of non-ASCII text can be. "Clav Bite" becomes "clavbite".
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string close_text(const std::string& asked, const std::vector<const CalmyrPreset*>& found) {
  std::string names;
  for (std::size_t k = 0; k < found.size() && k < 8; ++k) names += (k ? ", " : "") + found[k]->name;
  return "no Calmyr preset '" + echoed_text(asked) + "'. Close: " + names;
}

}  // namespace

std::span<const std::string_view> calmyr_categories() { return kCategoryOrder; }

std::variant<std::vector<CalmyrPreset>, std::string> parse_calmyr_presets(std::string_view text) {
  std::vector<CalmyrPreset> list;
  std::optional<CalmyrPreset> pending;
  // The header's level waits here until the preset is closed. An "@" line replaces the whole map,
  // so a level stored at once would be lost to that of the base preset.
  std::optional<double> level;
  const ParamMap defaults = default_param_map(calmyr_info.params);
  const auto finish = [&] {
    if (!pending) return;
    if (level) pending->params.insert_or_assign("level_db", *level);
    list.push_back(std::move(*pending));
    pending.reset();
  };
  const auto failure = [](std::size_t line, const std::string& why) {
    return "presets.txt line " + std::to_string(line) + ": " + why;
  };

  std::size_t number = 0;
  // Blank and comment lines are counted too, so the number in an error is the line's real
  // position, starting at 1.
  for (std::string_view raw : split_text(text, '\n')) {
    ++number;
    const std::string_view line = trim_unicode(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '=') {
      finish();
      auto fields = split_text(line.substr(1), '|');
      for (auto& f : fields) f = trim_unicode(f);
      // The level is the optional fifth field; without it level_db keeps what the defaults, the
      // base or the settings gave it.
      if (fields.size() < 4) return failure(number, "header is = Name | category | about | tags | level");
      bool known = false;
      for (std::string_view c : kCategoryOrder) known = known || c == fields[1];
      if (!known) return failure(number, "unknown category '" + std::string(fields[1]) + "'");
      level = fields.size() >= 5 ? parse_number(fields[4]) : std::nullopt;
      CalmyrPreset p{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), {}, defaults};
      for (std::string_view tag : split_text(fields[3], ','))
        if (!trim_unicode(tag).empty()) p.tags.emplace_back(trim_unicode(tag));
      pending = std::move(p);
      continue;
    }
    if (!pending) return failure(number, "settings before the first header");
    if (line.front() == '@') {
      const std::string_view base = trim_unicode(line.substr(1));
      const CalmyrPreset* found = nullptr;
      // Only closed presets are in the list, so a base must stand earlier in the text and a preset
      // can't name itself. The comparison is exact, case included, and the first of equal names
      // wins.
      for (const auto& p : list)
        if (p.name == base) {
          found = &p;
          break;
        }
      if (!found) return failure(number, "no earlier preset '" + std::string(base) + "'");
      // This overwrites what earlier lines of the preset have set, so "@" belongs directly below
      // the header.
      pending->params = found->params;
      continue;
    }
    if (line.starts_with("seq:")) {
      auto pattern = parse_step_pattern(line.substr(4));
      if (!pattern.ok()) return failure(number, pattern.error);
      write_step_pattern(pending->params, *pattern.value);
      continue;
    }
    // Tokens apply from left to right, and a later one for the same parameter replaces the
    // earlier.
    for (std::string_view token : split_words(line))
      if (auto e = apply_token(pending->params, token)) return failure(number, *e);
  }
  // No header follows the last preset, so it has to be closed here or it would be missing from the
  // list.
  finish();
  return list;
}

const std::vector<CalmyrPreset>& calmyr_factory_presets() {
  // A magic static is the one-time initialisation: safe when several threads ask first.
  static const std::vector<CalmyrPreset> list = [] {
    auto parsed = parse_calmyr_presets(calmyr_factory_preset_text());
    // The text is compiled in, so a mistake in it can't be mended at run time; the program stops
    // and prints the failing line.
    if (auto* error = std::get_if<std::string>(&parsed)) {
      std::fprintf(stderr, "Calmyr factory presets: %s\n", error->c_str());
      std::abort();
    }
    return std::get<std::vector<CalmyrPreset>>(std::move(parsed));
  }();
  return list;
}

std::span<const std::string> calmyr_factory_preset_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& p : calmyr_factory_presets()) out.push_back(p.name);
    return out;
  }();
  return names;
}

std::variant<const CalmyrPreset*, std::string> calmyr_find_preset(std::string_view name) {
  // Old names are mapped first, so "Calmyr Organ" finds "Hearth Organ".
  const std::string asked = canonical_preset_name(name);
  const std::string key = reduced(asked);
  const auto& list = calmyr_factory_presets();
  // Whole names are tried before parts, so a preset whose name is also contained in a longer one
  // can still be reached.
  for (const auto& p : list)
    if (reduced(p.name) == key) return &p;
  std::vector<const CalmyrPreset*> partial;
  // A name without letters or digits reduces to an empty key, which would be found inside every
  // preset name.
  if (!key.empty())
    for (const auto& p : list)
      if (reduced(p.name).find(key) != std::string::npos) partial.push_back(&p);
  if (partial.size() == 1) return partial.front();
  if (!partial.empty()) return close_text(asked, partial);

  std::vector<std::string> wanted;
  // Shorter words would match too many names by chance. Hits from here on only feed the
  // suggestions; even a single one comes back as an error text, not as a preset.
  for (std::string_view w : split_words(asked))
    if (w.size() >= 3) wanted.push_back(lower_ascii(w));
  std::vector<const CalmyrPreset*> candidates;
  for (const auto& p : list) {
    const std::string lower_name = lower_ascii(p.name);
    bool hit = false;
    for (const auto& w : wanted) {
      hit = hit || lower_name.find(w) != std::string::npos;
      for (const auto& tag : p.tags) hit = hit || lower_ascii(tag).find(w) != std::string::npos;
    }
    if (hit) candidates.push_back(&p);
  }
  if (candidates.empty()) return "no Calmyr preset '" + echoed_text(asked) + "' (calmyr_presets lists them)";
  return close_text(asked, candidates);
}

// Blanks around the name are ignored for the comparison only; a name that isn't mapped comes back
// with them.
std::string canonical_preset_name(std::string_view name) {
  std::string_view t = trim_unicode(name);
  if (equals_ignoring_ascii_case(t, "calmyr organ")) return "Hearth Organ";
  if (equals_ignoring_ascii_case(t, "clavinet bite")) return "Clav Bite";
  return std::string(name);
}

// Rows missing from values are skipped, and entries of values that belong to no row are dropped.
ParamMap non_default_params(std::span<const ParamSpec> rows, const ParamMap& values) {
  ParamMap out;
  for (const auto& row : rows) {
    auto it = values.find(row.name);
    if (it != values.end() && std::fabs(it->second - row.default_value) > 1e-9) out.insert(*it);
  }
  return out;
}

std::optional<std::string> CalmyrState::to_json() const {
  if (!preset) return std::nullopt;
  return write_json(Json{{"preset", *preset}});
}

std::optional<CalmyrState> CalmyrState::from_json(std::string_view text) {
  // The strict reader refuses a key given twice, so a second "preset" makes the text unreadable.
  JsonReadResult read = read_json_strict(text);
  if (!read.ok() || !read.value.is_object()) return std::nullopt;
  CalmyrState state;
  // A missing or null "preset" gives a valid state without a name, while another type, as in
  // {"preset":5}, makes the whole text unreadable.
  if (auto it = read.value.find("preset"); it != read.value.end()) {
    if (it->is_string())
      state.preset = it->get<std::string>();
    else if (!it->is_null())
      return std::nullopt;
  }
  return state;
}

}  // namespace hm
