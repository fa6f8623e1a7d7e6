// druvon_kits: everything a kit browser shows in one answer: the kits on disk, the packs still to
// download, the installs under way or failed and the kits held in memory.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/commands/druvon.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/pack_index.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/jobs/background_jobs.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// The words of a query, split at Unicode white space and lower-cased.
std::vector<std::string> query_words(std::string_view text) {
  // Each word keeps its own entry, so their order in the query plays no part in matching.
  std::vector<std::string> words;
  for (std::string_view w : unicode_words(text)) words.push_back(to_lower_unicode(w));
  return words;
}

// One space stands between the fields and between the tags. Query words hold no white space, so a
// match can't run from the end of one field into the start of the next.
template <class Tags>
std::string search_text(std::string_view id, std::string_view name, std::string_view category, const Tags& tags,
                        std::string_view about) {
  std::string text = std::string(id) + " " + std::string(name) + " " + std::string(category) + " ";
  for (std::size_t i = 0; i < tags.size(); ++i) text += (i ? " " : "") + tags[i];
  return to_lower_unicode(text + " " + std::string(about));
}

}  // namespace

// Rounds to one decimal by rounding tenths: 1,600,000 bytes is about 1.526 MB, 15.26 tenths, so
// 1.5. Sizes under about 52 kB come out as 0.
Json megabytes_json(std::uint64_t bytes) {
  const double tenths = std::round(static_cast<double>(bytes) / 1048576.0 * 10.0);
  if (!std::isfinite(tenths)) return nullptr;
  return tenths / 10.0;
}

Json describe_kit(const InstalledKit& kit) {
  Json d{{"about", kit.about},   {"category", kit.category},
         {"credit", kit.credit}, {"disk_mb", megabytes_json(kit.disk_bytes)},
         {"id", kit.id},         {"license", kit.license},
         {"mics", kit.mics},     {"name", kit.name},
         {"pads", static_cast<std::uint64_t>(kit.pads)}, {"path", folder_text(kit.path)},
         {"source", kit.source}, {"tags", kit.tags},
         {"user", kit.user}};
  // The key exists only for a kit with an error, so a reader can test for its presence.
  if (!kit.error.empty()) d["error"] = kit.error;
  return d;
}

Json describe_pack(const PackInfo& pack) {
  return Json{{"about", pack.about},     {"category", pack.category}, {"credit", pack.credit},
              {"download_mb", megabytes_json(pack.bytes)},                {"id", pack.id},
              {"license", pack.license}, {"name", pack.name},         {"tags", pack.tags}};
}

// Missing arguments and ones of another type leave their part of the filter unset, so arguments
// that are no object give a filter that lets everything through.
KitFilter KitFilter::from_args(const Json& args) {
  KitFilter f;
  if (!args.is_object()) return f;
  if (auto q = args.find("query"); q != args.end() && q->is_string()) f.words = query_words(q->get<std::string>());
  if (auto c = args.find("category"); c != args.end() && c->is_string())
    f.category = to_lower_unicode(c->get<std::string>());
  return f;
}

// The category must be equal as a whole, while words match as parts of the text: "sna" finds
// "snare". Every word has to occur, and no words at all match any text.
bool KitFilter::matches(std::string_view category, const std::string& lowered_text) const {
  if (this->category && *this->category != category) return false;
  for (const std::string& w : words)
    if (lowered_text.find(w) == std::string::npos) return false;
  return true;
}

// A user's kit answers to two categories: one filed under "rock" passes for "user" as well as for
// "rock".
bool KitFilter::matches(const InstalledKit& kit) const {
  const bool as_user = kit.user && category && *category == "user";
  return matches(as_user ? std::string_view("user") : std::string_view(kit.category),
                 search_text(kit.id, kit.name, kit.category, kit.tags, kit.about));
}

// The filter's category is already lower-cased, so the pack's is lowered to compare equal.
bool KitFilter::matches(const PackInfo& pack) const {
  return matches(to_lower_unicode(pack.category), search_text(pack.id, pack.name, pack.category, pack.tags, pack.about));
}

CommandResult druvon_kits_command(const Json& args) {
  const std::filesystem::path kits = kits_dir();
  const std::string base = packs_url();
  const bool online = args.is_object() && args.contains("online") && args["online"].is_boolean() &&
                      args["online"].get<bool>();

  Json answer = Json::object();
  // Only this read may go online, and it gets the running job's stop so that it can be cancelled.
  PackIndexRead index = load_pack_index(kits, base, online, current_job_stop());
  if (!index.error.empty()) {
    answer["note"] = "could not fetch the pack list: " + index.error;
    // After a failed fetch the list is read again offline, so the rest of the answer still comes.
    // The note keeps the first error even when this read works.
    index = load_pack_index(kits, base, false);
    if (!index.error.empty()) index.packs.clear();
  }
  const KitFilter filter = KitFilter::from_args(args);
  // Kept unfiltered, because the pack loop below needs every kit: one hidden by the filter still
  // keeps its pack out of the downloads.
  const std::vector<InstalledKit> listed = kit_roots(kits);
  const std::vector<KitInMemory> memory = kits_in_memory();

  Json installed = Json::array();
  for (const InstalledKit& kit : listed) {
    if (!filter.matches(kit)) continue;
    Json d = describe_kit(kit);
    // Kits in memory are tied to installed ones by name; "memory_mb" is left out when none
    // matches.
    for (const KitInMemory& m : memory)
      if (m.kit == kit.name) {
        d["memory_mb"] = megabytes_json(m.bytes);
        break;
      }
    installed.push_back(std::move(d));
  }

  Json downloadable = Json::array();
  for (const PackInfo& pack : index.packs) {
    // A kit whose kit.json does not read leaves its pack to download again over it.
    bool have = false;
    // Either the kit's id or its folder name may equal the pack's id, so a kit whose id differs
    // still counts as installed when its folder carries the pack's id.
    for (const InstalledKit& kit : listed)
      have = have || (kit.error.empty() && (kit.id == pack.id || kit.path.filename().string() == pack.id));
    if (!have && filter.matches(pack)) downloadable.push_back(describe_pack(pack));
  }

  Json installing = Json::array();
  for (auto& [id, record] : pack_progress_table()) {
    // Other stages stay listed, and the query filter is not applied here.
    if (record.stage == "done") continue;
    auto doc = record.to_json();
    if (std::holds_alternative<std::string>(doc)) {
      // A folder that is not valid UTF-8 is shown with replacement characters.
      PackProgress shown = record;
      // The replacement goes into the copy, so the record keeps its real path.
      shown.path = std::filesystem::path(folder_text(*record.path));
      doc = shown.to_json();
    }
    // A record that still gives no JSON is left out instead of failing the answer.
    if (auto* j = std::get_if<Json>(&doc)) installing.push_back(std::move(*j));
  }

  Json in_memory = Json::array();
  for (const KitInMemory& m : memory)
    in_memory.push_back(Json{{"kit", m.kit}, {"mb", megabytes_json(m.bytes)}, {"users", m.users}});

  answer["downloadable"] = std::move(downloadable);
  answer["folder"] = folder_text(kits);
  answer["in_memory"] = std::move(in_memory);
  answer["installed"] = std::move(installed);
  answer["installing"] = std::move(installing);
  return CommandResult::value(std::move(answer));
}

}  // namespace hm
