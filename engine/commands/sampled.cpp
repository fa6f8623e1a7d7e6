/*
 * Four commands work around the instrument library: two rewrite the context of a "sampled" device
 * and two answer for any device. Loading an instrument and choosing an articulation both read the
 * manifest from disk, and both resolve the articulation through match_articulation and store its
 * id in the state text. They write the context only after their last check, so an error leaves it
 * as it came. Listing and importing build their answers on instrument_listing, with one snapshot
 * from memory_list serving a whole request.
 */
#include "engine/commands/sampled.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/args.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/dsp/sampled/sfz/sfz_names.h"
#include "engine/dsp/sampled/sfz/sfz_notes.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm {
namespace sampled {
namespace {

// Articulations of other kinds are neither matched nor named in the error text.
bool selectable(const Articulation& a) { return a.kind == "sustain" || a.kind == "oneshot"; }

// MiB with one decimal, halves away from zero.
double mib(std::uint64_t bytes) { return std::round(static_cast<double>(bytes) / 1048576.0 * 10.0) / 10.0; }

// Each Unicode white space becomes a plain space before the split, so words parted by a no-break
// space still count as two. Lower case is needed because listing_matches_query searches
// lower-cased text.
std::vector<std::string> query_words(const std::string& query) {
  const std::string spaced = map_characters(to_lower_unicode(query), [](long code, std::string_view bytes) {
    return is_unicode_white_space(code) ? std::string(" ") : std::string(bytes);
  });
  std::vector<std::string> words;
  for (std::string_view w : split_words(spaced)) words.emplace_back(w);
  return words;
}

// Each word must occur somewhere in the joined fields, in any order and also inside a longer word:
// "cel" finds "Cello". Two words may hit different fields, such as a family and a tag. The spaces
// between the fields keep a word from matching across a border.
bool listing_matches_query(const LibraryEntry& e, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  std::string tags;
  for (const std::string& t : e.tags) tags += (tags.empty() ? "" : " ") + t;
  const std::string text =
      to_lower_unicode(e.id + " " + e.name + " " + e.family + " " + e.profile + " " + tags + " " + e.about);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

// Resolves the reference in the library, reads the manifest and builds the new state from it. The
// samples themselves are not touched here.
CommandResult load_command(const Json& args, CommandContext& ctx) {
  const std::filesystem::path library = instruments_dir();
  const TextArg reference = required_str_arg(args, "instrument");
  if (!reference.ok()) return CommandResult::error(reference.error);
  const std::optional<LibraryEntry> entry = find_instrument(library, reference.value);
  if (!entry) return CommandResult::error("no instrument '" + echoed_text(reference.value) + "' in " + path_text(library));
  auto read = read_manifest(entry->path);
  if (auto* e = std::get_if<std::string>(&read)) return CommandResult::error(*e);
  const Manifest& manifest = std::get<Manifest>(read);
  // Begins with a new state rather than the context's, so an articulation chosen for the former
  // instrument does not carry over to this one.
  PellumState state;
  state.instrument = path_text(entry->path);
  state.id = manifest.id;
  if (const auto text = optional_str_arg(args, "articulation")) {
    auto chosen = match_articulation(manifest, *text);
    if (auto* e = std::get_if<std::string>(&chosen)) return CommandResult::error(*e);
    state.articulation = std::get<const Articulation*>(chosen)->id;
  }
  // Only a JSON true keeps the parameters. Comparing whole values avoids a typed read, which
  // throws on another type, so 1 or "true" simply count as false.
  const bool keep_params = args.is_object() && args.contains("keep_params") && args["keep_params"] == Json(true);
  ctx.state = state.to_json();
  if (!keep_params) ctx.params = instrument_param_map(manifest);
  return CommandResult::value(Json{{"loaded", manifest.name}, {"id", manifest.id}});
}

// Reads the manifest again from the folder the state resolves to, so the choice is checked against
// what is on disk now. The parameters stay as they are.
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
  // The id is stored even when the text matched a name or only a part of one.
  state.articulation = std::get<const Articulation*>(chosen)->id;
  ctx.state = state.to_json();
  return CommandResult::value(Json{{"articulation", *state.articulation}});
}

// The family must equal the entry's as a whole, ignoring case, while query words match anywhere in
// the text. An entry is listed only when it passes both.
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

// The dot must not come first, so a file named just ".sfz" is refused. "Piano.SFZ" passes, and
// "piano.sfz.bak" does not, as the last dot decides.
bool is_sfz_name(const std::filesystem::path& name) {
  const std::string text = name.filename().native();
  const std::size_t dot = text.rfind('.');
  return dot != std::string::npos && dot > 0 && equals_ignoring_ascii_case(std::string_view(text).substr(dot + 1), "sfz");
}

// Path order component by component, each compared by its bytes (code points for UTF-8).
bool path_before(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Comparing whole path strings would put "a b/x" before "a/x", since a space sorts below the
  // slash. By components "a" comes before "a b", so the files of one folder stay together.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const std::filesystem::path& x, const std::filesystem::path& y) {
                                        return x.native() < y.native();
                                      });
}

// Imports one file, or every file find_sfz_files returns for a folder. A file that fails is noted
// and the rest go on; the command as a whole fails only when nothing was imported.
CommandResult import_sfz_command(const Json& args) {
  namespace fs = std::filesystem;
  const fs::path library = instruments_dir();
  const TextArg path_arg = required_str_arg(args, "path");
  if (!path_arg.ok()) return CommandResult::error(path_arg.error);
  fs::path path(path_arg.value);
  // A relative path is taken from the process's working directory. If that cannot be read, the
  // path goes on as given.
  if (!path.is_absolute()) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec) path = here / path;
  }
  sfz::ImportOptions options;
  options.id = optional_str_arg(args, "id");
  options.name = optional_str_arg(args, "name");
  options.license = optional_str_arg(args, "license");
  options.credit = optional_str_arg(args, "credit");
  // The type is tested before the read because get<bool> throws on any other type.
  options.copy = args.is_object() && args.contains("copy") && args["copy"].is_boolean() && args["copy"].get<bool>();

  std::error_code ec;
  // A NUL would make the folder test look at the text before it; import_sfz refuses such a path.
  const bool folder = !holds_nul(path) && fs::is_directory(path, ec);
  std::vector<fs::path> files;
  if (folder) {
    files = find_sfz_files(path);
    if (files.empty()) return CommandResult::error("no .sfz files in " + echoed_text(path_text(path)));
  } else {
    files.push_back(path);
  }
  const std::vector<MemoryListItem> memory = memory_list();
  Json imported = Json::array(), failed = Json::array();
  std::vector<std::string> errors;
  for (const fs::path& file : files) {
    const std::string stem = file.filename().empty() ? std::string() : path_text(file.stem());
    // A fresh copy for each file, so that the id and name below are built from the caller's values
    // and not from those of the file before.
    sfz::ImportOptions these = options;
    if (folder) {
      const std::string title = sfz::title_from_name(stem);
      // In a folder the given id serves as a prefix, since one id cannot name several instruments:
      // "strings" and Violin.sfz ask for "strings-Violin". A single file uses the caller's id and
      // name unchanged.
      these.id = options.id ? *options.id + "-" + stem : stem;
      these.name = options.name ? *options.name + " " + title : title;
    }
    auto result = sfz::import_sfz(file, library, these);
    if (auto* e = std::get_if<std::string>(&result)) {
      failed.push_back(Json{{"sfz", path_text(file)}, {"error", *e}});
      errors.push_back(*e);
      continue;
    }
    const sfz::ImportResult& r = std::get<sfz::ImportResult>(result);
    // Added to the shared options, not to this file's copy, so every later file of the same run is
    // told which ids are gone.
    options.taken_ids.insert(r.manifest.id);
    imported.push_back(imported_listing(r.folder, r.manifest, sfz::import_report_json(r.report), memory));
  }
  // The file list is never empty here, so no import at all means that each file failed and left
  // its error text.
  if (imported.empty()) {
    std::string joined;
    for (const std::string& e : errors) joined += (joined.empty() ? "" : "; ") + e;
    return CommandResult::error(joined);
  }
  return CommandResult::value(Json{{"imported", std::move(imported)}, {"failed", std::move(failed)}, {"folder", path_text(library)}});
}

}  // namespace

// The listing is built from the manifest at hand, so the new instrument need not be searched for
// in the library.
Json imported_listing(const std::filesystem::path& folder, const Manifest& manifest, const OrderedJson& report,
                      const std::vector<MemoryListItem>& memory) {
  Json listing = instrument_listing(build_library_entry(folder, manifest), memory);
  // The report is of another JSON type, one that keeps its key order. Going through text turns it
  // into a Json value.
  listing["report"] = Json::parse(report.dump());
  // instrument_listing puts a count under this key. Here it holds texts instead, so the count has
  // to go first, or it would remain when validation finds nothing.
  listing.erase("problems");
  const std::vector<std::string> problems = validate_manifest(manifest, folder);
  if (!problems.empty())
    listing["problems"] =
        std::vector<std::string>(problems.begin(), problems.begin() + std::min<std::size_t>(problems.size(), 12));
  return listing;
}

// Walks the tree with a stack of its own. The start has depth 0 and a folder at depth 2 still adds
// its children, so a/b/c/x.sfz below the start is found and a/b/c/d/x.sfz is not.
std::vector<std::filesystem::path> find_sfz_files(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  std::vector<std::pair<fs::path, int>> stack = {{folder, 0}};
  while (!stack.empty()) {
    // Copied out of the stack, because pop_back destroys the element and the pushes below may move
    // the others.
    auto [at, depth] = stack.back();
    stack.pop_back();
    std::error_code ec;
    // A folder that cannot be opened is passed over without an error. One that fails midway keeps
    // the files found up to then.
    fs::directory_iterator it(at, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      // Links to folders are not followed, so a link that points back up the tree cannot make the
      // walk repeat itself.
      const bool dir = it->is_directory(kind) && !it->is_symlink(kind);
      if (dir && depth <= 2) {
        stack.push_back({it->path(), depth + 1});
        continue;
      }
      if (is_sfz_name(it->path())) found.push_back(it->path());
    }
  }
  // Directory order is unspecified. Sorting makes repeated imports take the files, and so the ids,
  // in the same order.
  std::sort(found.begin(), found.end(), path_before);
  return found;
}

// Two passes, so that an exact match wins even when the text is also part of other names. The
// pointer returned points into the manifest, which must outlive it.
std::variant<const Articulation*, std::string> match_articulation(const Manifest& manifest, std::string_view text) {
  const std::string k = match_key(text);
  for (const Articulation& a : manifest.articulations)
    if (selectable(a) && (match_key(a.id) == k || match_key(a.name) == k)) return &a;
  const Articulation* only = nullptr;
  std::size_t partial = 0;
  for (const Articulation& a : manifest.articulations) {
    // An empty key is contained in every string and would match everything, so it goes straight to
    // the error.
    if (!selectable(a) || k.empty()) continue;
    const std::string id = match_key(a.id), name = match_key(a.name);
    // Containment counts both ways for the id: the key "sus" finds "sustain", and so does the
    // longer key "sustainsoft".
    if (id.find(k) != std::string::npos || name.find(k) != std::string::npos || k.find(id) != std::string::npos) {
      only = &a;
      ++partial;
    }
  }
  // Two or more partial matches are ambiguous. The error then lists the ids to choose from rather
  // than taking the first.
  if (partial == 1) return only;
  std::string ids;
  for (const Articulation& a : manifest.articulations)
    if (selectable(a)) ids += (ids.empty() ? "" : ", ") + a.id;
  return manifest.name + " has no articulation '" + echoed_text(text) + "'. Articulations: " + ids;
}

// Walks the player's rows and not the manifest's entries, so a `play` name that is no parameter is
// ignored.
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
  // Left out when there are none, so a client can test for the key alone.
  if (e.problems > 0) j["problems"] = e.problems;
  if (e.thumb) j["thumb"] = path_text(*e.thumb);
  // Matching is by display name. An instrument still loading has " (loading)" on its label, does
  // not match, and so shows no memory figure.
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

// The device test is part of the match, so sampled_load on another device ends as not handled
// rather than as an error.
CommandResult run_sampled_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (name == "sampled_load" && ctx.device == "sampled") return sampled::load_command(args, ctx);
  if (name == "sampled_articulation" && ctx.device == "sampled") return sampled::articulation_command(args, ctx);
  if (name == "sampled_instruments") return sampled::instruments_command(args);
  if (name == "sampled_import_sfz") return sampled::import_sfz_command(args);
  return CommandResult::not_handled();
}

}  // namespace hm
