#include "engine/commands/sampled.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/args.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/dsp/sampled/sfz/sfz_notes.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace sampled {
namespace {

bool selectable(const Articulation& a) { return a.kind == "sustain" || a.kind == "oneshot"; }

// MiB with one decimal, halves away from zero.
double mib(std::uint64_t bytes) { return std::round(static_cast<double>(bytes) / 1048576.0 * 10.0) / 10.0; }

std::vector<std::string> query_words(const std::string& query) {
  const std::string spaced = map_characters(to_lower_unicode(query), [](long code, std::string_view bytes) {
    return is_unicode_white_space(code) ? std::string(" ") : std::string(bytes);
  });
  std::vector<std::string> words;
  for (std::string_view w : split_words(spaced)) words.emplace_back(w);
  return words;
}

bool listing_matches_query(const LibraryEntry& e, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  std::string tags;
  for (const std::string& t : e.tags) tags += (tags.empty() ? "" : " ") + t;
  const std::string text =
      to_lower_unicode(e.id + " " + e.name + " " + e.family + " " + e.profile + " " + tags + " " + e.about);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

CommandResult load_command(const Json& args, CommandContext& ctx) {
  const std::filesystem::path library = instruments_dir();
  const TextArg reference = required_str_arg(args, "instrument");
  if (!reference.ok()) return CommandResult::error(reference.error);
  const std::optional<LibraryEntry> entry = find_instrument(library, reference.value);
  if (!entry) return CommandResult::error("no instrument '" + reference.value + "' in " + path_text(library));
  auto read = read_manifest(entry->path);
  if (auto* e = std::get_if<std::string>(&read)) return CommandResult::error(*e);
  const Manifest& manifest = std::get<Manifest>(read);
  PellumState state;
  state.instrument = path_text(entry->path);
  state.id = manifest.id;
  if (const auto text = optional_str_arg(args, "articulation")) {
    auto chosen = match_articulation(manifest, *text);
    if (auto* e = std::get_if<std::string>(&chosen)) return CommandResult::error(*e);
    state.articulation = std::get<const Articulation*>(chosen)->id;
  }
  const bool keep_params = args.is_object() && args.contains("keep_params") && args["keep_params"] == Json(true);
  ctx.state = state.to_json();
  if (!keep_params) ctx.params = instrument_param_map(manifest);
  return CommandResult::value(Json{{"loaded", manifest.name}, {"id", manifest.id}});
}

CommandResult articulation_command(const Json& args, CommandContext& ctx) {
  PellumState state = PellumState::read_or_empty(ctx.state);
  const auto folder = resolve_instrument_dir(state);
  if (!folder) return CommandResult::error("this Pellum has no instrument loaded");
  auto read = read_manifest(*folder);
  if (auto* e = std::get_if<std::string>(&read)) return CommandResult::error(*e);
  const TextArg text = required_str_arg(args, "articulation");
  if (!text.ok()) return CommandResult::error(text.error);
  auto chosen = match_articulation(std::get<Manifest>(read), text.value);
  if (auto* e = std::get_if<std::string>(&chosen)) return CommandResult::error(*e);
  state.articulation = std::get<const Articulation*>(chosen)->id;
  ctx.state = state.to_json();
  return CommandResult::value(Json{{"articulation", *state.articulation}});
}

CommandResult instruments_command(const Json& args) {
  const std::filesystem::path library = instruments_dir();
  const std::vector<std::string> words = query_words(optional_str_arg(args, "query").value_or(""));
  const std::optional<std::string> family = [&]() -> std::optional<std::string> {
    if (auto f = optional_str_arg(args, "family")) return to_lower_unicode(*f);
    return std::nullopt;
  }();
  const std::vector<MemoryListItem> memory = memory_list();
  Json installed = Json::array();
  for (const LibraryEntry& e : scan_instrument_folders(library)) {
    if (family && to_lower_unicode(e.family) != *family) continue;
    if (!listing_matches_query(e, words)) continue;
    installed.push_back(instrument_listing(e, memory));
  }
  return CommandResult::value(Json{{"installed", std::move(installed)}, {"folder", path_text(library)}});
}

}  // namespace

std::variant<const Articulation*, std::string> match_articulation(const Manifest& manifest, std::string_view text) {
  const std::string k = match_key(text);
  for (const Articulation& a : manifest.articulations)
    if (selectable(a) && (match_key(a.id) == k || match_key(a.name) == k)) return &a;
  const Articulation* only = nullptr;
  std::size_t partial = 0;
  for (const Articulation& a : manifest.articulations) {
    if (!selectable(a) || k.empty()) continue;
    const std::string id = match_key(a.id), name = match_key(a.name);
    if (id.find(k) != std::string::npos || name.find(k) != std::string::npos || k.find(id) != std::string::npos) {
      only = &a;
      ++partial;
    }
  }
  if (partial == 1) return only;
  std::string ids;
  for (const Articulation& a : manifest.articulations)
    if (selectable(a)) ids += (ids.empty() ? "" : ", ") + a.id;
  return manifest.name + " has no articulation '" + std::string(text) + "'. Articulations: " + ids;
}

ParamMap instrument_param_map(const Manifest& manifest) {
  ParamMap map = default_param_map(sampled_info.params);
  for (const ParamSpec& spec : sampled_info.params)
    if (auto it = manifest.play.find(std::string(spec.name)); it != manifest.play.end())
      map.insert_or_assign(std::string(spec.name), std::clamp(it->second, spec.min, spec.max));
  return map;
}

Json instrument_listing(const LibraryEntry& e, const std::vector<MemoryListItem>& memory) {
  Json j = {{"id", e.id},
            {"name", e.name},
            {"family", e.family},
            {"profile", e.profile},
            {"about", e.about},
            {"tags", e.tags},
            {"license", e.license},
            {"credit", e.credit},
            {"outputs", e.outputs},
            {"range", Json::array({sfz::note_name(e.range.first), sfz::note_name(e.range.second)})},
            {"articulations", e.articulations},
            {"strings", e.strings},
            {"samples", e.samples},
            {"disk_mb", mib(e.disk_bytes)},
            {"path", path_text(e.path)}};
  if (e.problems > 0) j["problems"] = e.problems;
  if (e.thumb) j["thumb"] = path_text(*e.thumb);
  for (const MemoryListItem& item : memory)
    if (item.label == e.name) {
      j["memory_mb"] = mib(item.memory);
      break;
    }
  return j;
}

std::vector<MemoryListItem> memory_list() {
  std::vector<MemoryListItem> out;
  for (const InstrumentJobItem& item : instrument_job_items()) {
    if (item.loading) out.push_back({item.label + " (loading)", 0, 0});
    else out.push_back({item.label, item.memory, item.holders});
  }
  return out;
}

}  // namespace sampled

CommandResult run_sampled_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (name == "sampled_load" && ctx.device == "sampled") return sampled::load_command(args, ctx);
  if (name == "sampled_articulation" && ctx.device == "sampled") return sampled::articulation_command(args, ctx);
  if (name == "sampled_instruments") return sampled::instruments_command(args);
  return CommandResult::not_handled();
}

}  // namespace hm
