/*
 * Turns one .sfz file into an instrument folder by running the stages in a fixed order: tokenize,
 * map, find the licence, choose a folder, optionally convert the samples, save the manifest, write
 * the report. The mapped manifest and report are filled in as the stages pass and moved into the
 * result at the end. Refusals over the file, the id or the mapping come before any folder is made,
 * so they leave the library untouched. Later failures return an error text after the folder may
 * already exist.
 */
#include "engine/dsp/sampled/sfz/sfz_import.h"

#include <algorithm>
#include <system_error>
#include <unistd.h>

#include "engine/dsp/sampled/sfz/sfz_convert.h"
#include "engine/dsp/sampled/sfz/sfz_license.h"
#include "engine/dsp/sampled/sfz/sfz_mapping.h"
#include "engine/dsp/sampled/sfz/sfz_names.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {

namespace fs = std::filesystem;

namespace {

// A missing option and one of whitespace alone count the same, so both fall back to the derived
// name or id.
bool blank(const std::optional<std::string>& text) { return !text || trim_unicode(*text).empty(); }

// Escapes only the double quote and the backslash: the text a"b comes out as "a\"b".
std::string quoted_reason(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Layers and round robins are the largest found in any sustain or oneshot articulation, not sums,
// and only those two kinds count as keyswitched. Four layers in one articulation and two in
// another read "4 velocity layers". The report's articulations and the manifest's family must be
// filled before the call.
std::string import_about_text(const sampled::Manifest& m, const ImportReport& report, const fs::path& sfz) {
  std::uint64_t layers = 0, round_robins = 0, keyswitched = 0;
  bool release = false;
  for (const ArticulationSummary& a : report.articulations) {
    // Tested before the filter on the next line, which passes over release articulations.
    release = release || a.kind == "release";
    if (a.kind != "sustain" && a.kind != "oneshot") continue;
    layers = std::max(layers, a.layers);
    round_robins = std::max(round_robins, a.round_robins);
    keyswitched += a.keyswitch ? 1 : 0;
  }
  std::vector<std::string> items = {std::to_string(layers) + " velocity layer" + (layers == 1 ? "" : "s")};
  // One sample per layer is no rotation, so round robins are named from two upwards.
  if (round_robins >= 2) items.push_back(std::to_string(round_robins) + " round robins");
  if (release) items.push_back("release samples");
  if (keyswitched) items.push_back(std::to_string(keyswitched) + " keyswitched articulations");
  std::string joined;
  for (const std::string& i : items) joined += (joined.empty() ? "" : ", ") + i;
  const std::string description = m.family.empty() ? "Sampled instrument" : "Sampled " + m.family;
  const std::string opcodes =
      report.ignored.empty() ? std::string()
                             : "; " + std::to_string(report.ignored.size()) + " SFZ opcodes not used, listed in sfz-import.json";
  return description + ": " + joined + ". Imported from " + sampled::path_text(sfz.filename()) + " (" +
         std::to_string(report.imported_regions) + " regions" + opcodes + ").";
}

namespace {

// A folder holding an instrument that this import did not make is someone else's: it is never
// written over. A folder without instrument.json is reused, as an import's own folder is.
bool holds_foreign_instrument(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder / sampled::kManifestFile, ec)) return false;
  auto read = sampled::read_manifest(folder);
  const auto* m = std::get_if<sampled::Manifest>(&read);
  // A manifest that is there but cannot be read counts as foreign, so a damaged instrument is not
  // overwritten.
  if (!m) return true;
  const auto tool = m->made.find("tool");
  // map_sfz_regions writes this same text into `made`. If one of the two changed alone, every
  // re-import would take its own earlier folder for a foreign one and move on to "-2".
  return tool == m->made.end() || tool->second != "sfz import";
}

}  // namespace

// An articulation's keyswitch and "for" are left out when unset, not written as null.
OrderedJson import_report_json(const ImportReport& r) {
  OrderedJson arts = OrderedJson::array();
  for (const ArticulationSummary& a : r.articulations) {
    OrderedJson j;
    j["id"] = a.id;
    j["name"] = a.name;
    j["kind"] = a.kind;
    if (a.keyswitch) j["keyswitch"] = *a.keyswitch;
    if (a.for_) j["for"] = *a.for_;
    j["zones"] = a.zones;
    j["layers"] = a.layers;
    j["round_robins"] = a.round_robins;
    arts.push_back(std::move(j));
  }
  // Starting from object() keeps an empty count map an object in the file.
  const auto counts = [](const SfzCounts& c) {
    OrderedJson j = OrderedJson::object();
    for (const auto& [k, v] : c) j[k] = v;
    return j;
  };
  OrderedJson j;
  j["sfz"] = r.sfz;
  j["regions"] = r.regions;
  j["imported_regions"] = r.imported_regions;
  j["skipped"] = counts(r.skipped);
  j["profile"] = r.profile;
  j["family"] = r.family;
  j["range"] = OrderedJson::array({r.range.first, r.range.second});
  j["articulations"] = std::move(arts);
  j["used"] = counts(r.used);
  j["ignored"] = counts(r.ignored);
  j["ignored_control"] = r.ignored_control;
  j["skipped_headers"] = counts(r.skipped_headers);
  j["notes"] = r.notes;
  j["missing_files"] = r.missing_files;
  j["files"] = r.files;
  return j;
}

std::string write_import_report(const ImportReport& report) { return write_json_pretty(import_report_json(report)); }

// Errors come back as text, with the path or id echoed in most of them. The only stage that
// replaces existing samples is the swap at the end, after the manifest is saved.
std::variant<ImportResult, std::string> import_sfz(const fs::path& sfz, const fs::path& library,
                                                   const ImportOptions& options) {
  const std::string sfz_text = sampled::path_text(sfz);
  if (regular_file_fault(sfz)) return echoed_text(sfz_text) + " is not an SFZ file";
  auto tokenized = tokenize_sfz(sfz);
  if (auto* e = std::get_if<std::string>(&tokenized)) return std::move(*e);
  // Refers into `tokenized`, which must therefore live as long as `doc` is used.
  const SfzDocument& doc = std::get<SfzDocument>(tokenized);

  const std::string stem = sfz.filename().empty() ? std::string("sfz") : sampled::path_text(sfz.stem());
  // A given name is used as typed, otherwise the file stem makes the title: "grand_piano-soft.sfz"
  // gives "Grand Piano Soft". Without a given id, the id is the slug of whichever name won.
  const std::string name = blank(options.name) ? title_from_name(stem) : *options.name;
  std::string id = slugify(blank(options.id) ? name : *options.id);
  if (id.empty()) return std::string("give the instrument an id");

  SfzMapping mapped = map_sfz_regions(sfz, doc, name);
  sampled::Manifest& m = mapped.manifest;
  ImportReport& report = mapped.report;
  // Must come before the test for no articulations: an oversized mapping also has none, and would
  // be refused there for the wrong reason.
  if (mapped.zone_samples > kMaxZoneSamples) {
    return echoed_text(sfz_text) + ": its regions overlap into " + std::to_string(mapped.zone_samples) +
           " zone samples; at most " + std::to_string(kMaxZoneSamples) + " can be imported";
  }
  if (m.articulations.empty()) {
    std::string reason = "it has no <region>s (an #include fragment?)";
    if (report.regions != 0) {
      std::string entries;
      for (const auto& [why, count] : report.skipped)
        entries += (entries.empty() ? "" : ", ") + quoted_reason(why) + ": " + std::to_string(count);
      reason = "none of its " + std::to_string(report.regions) + " regions could be used ({" + entries + "})";
    }
    return echoed_text(sfz_text) + " gave no playable instrument: " + reason;
  }

  const LicenseFinding license = detect_library_license(fs::path(doc.folder));
  // A licence option wins over the detected one even when it is an empty string, which leaves the
  // licence blank. The credit comes from the option alone.
  m.license = options.license ? *options.license : license.license.value_or("");
  m.credit = options.credit && !options.credit->empty() ? *options.credit : std::string();
  m.source = sfz_text;
  m.about = import_about_text(m, report, sfz);

  // The folder: the id's own, unless this command imported another file under that id already
  // or the folder holds an instrument the import did not make; then the next free "-N".
  const auto taken = [&](const std::string& candidate) {
    return options.taken_ids.count(candidate) > 0 || holds_foreign_instrument(library / candidate);
  };
  if (taken(id)) {
    // Numbers are tried upwards from 2 until one is free: with "piano" and "piano-2" taken, the id
    // becomes "piano-3".
    const std::string wanted = id;
    for (int n = 2;; ++n) {
      id = wanted + "-" + std::to_string(n);
      if (!taken(id)) break;
    }
    report.notes.push_back(options.taken_ids.count(wanted)
                               ? "another file of this import took the id " + wanted + ": imported as " + id
                               : "the folder " + wanted + " holds an instrument not made by the SFZ import: imported as " + id);
  }
  m.id = id;
  const fs::path folder = library / id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The id may be the user's own text, so it is echoed as such.
  if (ec) return "cannot make " + sampled::path_text(library) + "/" + echoed_text(id) + ": " + ec.message();

  // Copy mode converts into a folder of its own and swaps it in only once the new manifest is
  // saved, so that a failed re-import leaves the old instrument playable.
  const fs::path staging = folder / (".samples-import-" + std::to_string(::getpid()));
  // The staging folder lies inside the instrument folder, so the later rename stays within it, and
  // the process id in its name keeps two running imports apart.
  if (options.copy) {
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(staging, ec);
    auto converted = convert_samples(m, staging);
    if (auto* e = std::get_if<std::string>(&converted)) {
      fs::remove_all(staging, ec);
      return std::move(*e);
    }
    report.notes.push_back("copied " + std::to_string(std::get<std::size_t>(converted)) +
                           " samples into the instrument folder as 48 kHz 24-bit FLAC");
    // A licence file that cannot be copied does not stop the import.
    for (const fs::path& file : license.files)
      fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing, ec);
    m.made["samples"] = "copied";
  } else {
    m.made["samples"] = "in place";
  }
  // Conversion has already pointed the manifest at the new files, so this saves their final names.
  // On failure the old "samples" folder has not been touched yet.
  if (auto e = sampled::save_manifest(m, folder)) {
    fs::remove_all(staging, ec);
    return std::move(*e);
  }
  if (options.copy) {
    // A folder cannot be renamed onto one that still holds files, so the old samples go first.
    fs::remove_all(folder / "samples", ec);
    fs::create_directories(staging, ec);  // a conversion without jobs wrote no folder
    fs::rename(staging, folder / "samples", ec);
    if (ec) return "cannot move the converted samples into " + sampled::path_text(folder / "samples") + ": " + ec.message();
  }
  // Written last, so that the notes added on the way, such as a changed id or copied samples, are
  // in it.
  write_file_atomically(folder / "sfz-import.json", write_import_report(report));
  return ImportResult{folder, std::move(m), std::move(report)};
}

}  // namespace hm::sfz
