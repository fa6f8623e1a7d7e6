/*
 * Builds the manifest and import report from the regions that map_sfz_region_pass extracts. Each
 * keyswitch becomes a main articulation, and its release and legato regions become variants that
 * name it in `for_`. Zone samples are counted first, and zones are built only when the total is
 * within kMaxZoneSamples. Family, range and playing defaults are then derived from the finished
 * articulations and the regions, and the report's summaries are taken last.
 */
#include "engine/dsp/sampled/sfz/sfz_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/dsp/sampled/sfz/sfz_notes.h"
#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_paths.h"
#include "engine/dsp/sampled/sfz/sfz_zones.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm::sfz {
namespace {

std::string count_text(std::uint64_t n) { return format_number(static_cast<double>(n)); }

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// Strings run from lowest to highest; decide_family counts frets from the last one.
struct Tuning {
  std::vector<sampled::StringDef> strings;
};

// Picks the tuning with the fewest strings that still reaches `lowest`. A bass whose lowest note
// is 28 gets four strings, one at 25 gets five from 23 up, and one at 22 gets nullopt, as does any
// family without a table here.
std::optional<Tuning> standard_tuning(std::string_view family, std::int32_t lowest) {
  const auto strings = [](std::initializer_list<std::pair<const char*, int>> list) {
    Tuning t;
    for (const auto& [name, open] : list) t.strings.push_back({name, static_cast<std::uint8_t>(open)});
    return t;
  };
  if (family == "bass") {
    if (lowest >= 28) return strings({{"E", 28}, {"A", 33}, {"D", 38}, {"G", 43}});
    if (lowest >= 23) return strings({{"B", 23}, {"E", 28}, {"A", 33}, {"D", 38}, {"G", 43}});
  } else if (family == "guitar") {
    if (lowest >= 40) return strings({{"E", 40}, {"A", 45}, {"D", 50}, {"G", 55}, {"B", 59}, {"E", 64}});
    if (lowest >= 35) {
      return strings({{"B", 35}, {"E", 40}, {"A", 45}, {"D", 50}, {"G", 55}, {"B", 59}, {"E", 64}});
    }
  }
  return std::nullopt;
}

// Called for release and legato only; the word serves as the variant's kind and as the ending of
// its id and name.
const char* trigger_word(RegionTrigger t) { return t == RegionTrigger::release ? "release" : "legato"; }

}  // namespace

// Takes the range from the zones of playing articulations, the family from words in the names, and
// the strings from the lowest attack sample. It overwrites range, family, profile and fretted, so
// the articulations must be final before the call.
void decide_family(sampled::Manifest& manifest, const std::vector<MappedRegion>& regions,
                   std::string_view name, const std::filesystem::path& sfz_path,
                   std::string_view folder, std::vector<std::string>& notes) {
  // Both bounds start outside 0 to 127, so `high` stays -1 when no playing zone exists and the
  // full range is used instead.
  int low = 128, high = -1;
  for (const sampled::Articulation& a : manifest.articulations) {
    if (a.kind != "sustain" && a.kind != "oneshot") continue;
    for (const sampled::Zone& z : a.zones) {
      // A zone without a key range covers its root key alone.
      const auto keys = z.keys.value_or(std::pair<std::uint8_t, std::uint8_t>{z.root, z.root});
      low = std::min<int>(low, keys.first);
      high = std::max<int>(high, keys.second);
    }
  }
  if (high < 0) {
    low = 0;
    high = 127;
  }
  manifest.range = {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(std::max(low, high))};

  std::int32_t lowest = 60;
  bool any = false;
  for (const MappedRegion& r : regions) {
    if (r.trigger != RegionTrigger::attack) continue;
    // The sample's own pitch, with the tuning correction taken back out: a key centre of 41 tuned
    // by +100 cents was recorded at 40.
    const std::int32_t sounding = round_to<std::int32_t>(r.pitch_keycenter - r.tune_cents / 100.0);
    lowest = any ? std::min(lowest, sounding) : sounding;
    any = true;
  }

  // The instrument name, the file stem and the folder name are searched as one text, so a word in
  // any of them can decide.
  const std::string text = to_lower_unicode(std::string(name) + " " +
                                            sampled::path_text(sfz_path.stem()) + " " +
                                            sampled::path_text(std::filesystem::path(folder).filename()));
  // Tested before "guitar", so "Bass Guitar" is a bass. The excluded words also contain "bass" but
  // name instruments that are not fretted basses; they go on to the tests below.
  const bool bass = contains(text, "bass") && !contains(text, "bassoon") &&
                    !contains(text, "contrabass") && !contains(text, "double bass") &&
                    !contains(text, "doublebass");
  if (bass) {
    manifest.family = "bass";
    manifest.profile = "fretted";
  } else if (contains(text, "guitar")) {
    manifest.family = "guitar";
    manifest.profile = "fretted";
  } else if (contains(text, "piano") || contains(text, "rhodes") || contains(text, "epiano") ||
             contains(text, "keys")) {
    manifest.family = "piano";
    manifest.profile = "keys";
  } else if (contains(text, "organ")) {
    manifest.family = "organ";
    manifest.profile = "organ";
  } else {
    manifest.family.clear();
    manifest.profile = "generic";
  }
  manifest.fretted.reset();
  if (manifest.profile != "fretted") return;

  const auto tuning = standard_tuning(manifest.family, lowest);
  // Only the profile turns generic here; the family keeps its name.
  if (!tuning) {
    notes.push_back(manifest.family + " goes below a standard tuning (lowest sample " +
                    note_name(std::clamp<std::int32_t>(lowest, 0, 127)) +
                    "): plays as generic, not on strings");
    manifest.profile = "generic";
    return;
  }
  const int top_open = tuning->strings.back().open;
  // Frets needed to reach the highest key from the top open string, at least 20 for bass or 21 for
  // guitar and at most 24. A guitar up to key 80 needs 80 - 64 = 16 and gets 21; up to key 87 it
  // needs and gets 23; up to key 96 it gets 24.
  const int need = std::max(0, int{manifest.range.second} - top_open);
  const int fallback = manifest.family == "bass" ? 20 : 21;
  sampled::Fretted fretted;
  fretted.strings = tuning->strings;
  fretted.frets = static_cast<std::uint8_t>(need < fallback ? fallback : std::min(need, 24));
  manifest.fretted = std::move(fretted);
}

SfzMapping map_sfz_regions(const std::filesystem::path& sfz_path, const SfzDocument& doc,
                           std::string_view name) {
  SfzMapping out;
  ImportReport& report = out.report;
  // The pass fills the report's region fields as well. The region pointers collected below point
  // into `pass`, so it must outlive them.
  const SfzRegionPass pass = map_sfz_region_pass(sfz_path, doc, report);
  const std::vector<MappedRegion>& regions = pass.regions;

  std::vector<std::uint8_t> keyswitches;
  for (const MappedRegion& r : regions) {
    if (r.sw_last) keyswitches.push_back(*r.sw_last);
  }
  std::sort(keyswitches.begin(), keyswitches.end());
  keyswitches.erase(std::unique(keyswitches.begin(), keyswitches.end()), keyswitches.end());
  std::vector<std::uint8_t> ordered = keyswitches;
  if (pass.sw_default) {
    const auto it = std::find(ordered.begin(), ordered.end(), *pass.sw_default);
    // Moves the default keyswitch to the front and keeps the others in order: 24, 25, 26 with
    // default 26 becomes 26, 24, 25. A default that no region uses changes nothing.
    if (it != ordered.end()) std::rotate(ordered.begin(), it, it + 1);
  }

  std::vector<sampled::Articulation> mains;
  std::set<std::string> given_ids;
  for (std::uint8_t n : ordered) {
    sampled::Articulation a;
    a.keyswitch = n;
    for (const MappedRegion& r : regions) {
      // The first labelled region of a keyswitch names its articulation.
      if (r.sw_last == n && !r.label.empty()) {
        a.name = r.label;
        break;
      }
    }
    if (a.name.empty()) a.name = "Keyswitch " + note_name(n);
    a.id = slugify(a.name);
    if (a.id.empty()) a.id = "ks-" + count_text(n);
    // Two keyswitches with the same label would share an id: "Staccato" on 24 and 25 gives
    // "staccato" and "staccato-25".
    if (given_ids.contains(a.id)) a.id += "-" + count_text(n);
    given_ids.insert(a.id);
    mains.push_back(std::move(a));
  }
  if (!keyswitches.empty()) {
    std::string names;
    for (std::uint8_t n : keyswitches) names += (names.empty() ? "" : ", ") + note_name(n);
    report.notes.push_back(count_text(keyswitches.size()) + " keyswitches (" + names +
                           "); regions without sw_last play in every articulation");
  } else {
    sampled::Articulation a;
    a.id = "default";
    a.name = "Default";
    mains.push_back(std::move(a));
  }

  SfzCounts counts;
  std::vector<sampled::Articulation> variants;
  // Regions without sw_last belong to every main articulation. In the "Default" case no region has
  // one, so all of them match.
  const auto regions_of = [&](const sampled::Articulation& a, RegionTrigger trigger) {
    std::vector<const MappedRegion*> list;
    for (const MappedRegion& r : regions) {
      if (r.trigger == trigger && (!r.sw_last || r.sw_last == a.keyswitch)) list.push_back(&r);
    }
    return list;
  };
  // The table is counted before it is built, so an import that would be refused costs little.
  for (const sampled::Articulation& a : mains) {
    const std::uint64_t attack = count_zone_samples(regions_of(a, RegionTrigger::attack));
    // Variants of an articulation without zones are dropped below, so they are not counted.
    if (attack == 0) continue;
    out.zone_samples += attack;
    for (RegionTrigger trigger : {RegionTrigger::release, RegionTrigger::legato})
      out.zone_samples += count_zone_samples(regions_of(a, trigger));
  }
  // Leaves the manifest without articulations; the caller reads zone_samples to tell this apart
  // from a file with nothing playable.
  if (out.zone_samples > kMaxZoneSamples) return out;

  for (sampled::Articulation& a : mains) {
    const auto attack = regions_of(a, RegionTrigger::attack);
    const auto one_shots = static_cast<std::uint64_t>(
        std::count_if(attack.begin(), attack.end(), [](const MappedRegion* r) { return r->one_shot; }));
    // A strict majority decides, so a tie is a sustain: 2 one-shots of 4 regions give "sustain"
    // and 2 mismatched regions, 3 of 4 give "oneshot" and 1 mismatched.
    const bool oneshot = 2 * one_shots > attack.size();
    a.kind = oneshot ? "oneshot" : "sustain";
    a.mode = "switch";
    const std::uint64_t mismatched = oneshot ? attack.size() - one_shots : one_shots;
    if (mismatched > 0) {
      counts[a.id + ": regions whose loop_mode differs from the articulation (" + a.kind + ")"] +=
          mismatched;
    }
    // build_zones also adds to `counts`, which is turned into notes once all articulations are
    // done.
    a.zones = build_zones(attack, counts);
    for (RegionTrigger trigger : {RegionTrigger::release, RegionTrigger::legato}) {
      const auto list = regions_of(a, trigger);
      if (list.empty()) continue;
      sampled::Articulation v;
      const std::string word = trigger_word(trigger);
      v.id = a.id + "-" + word;
      v.name = a.name + " " + word;
      v.kind = word;
      v.mode = "switch";
      v.for_ = a.id;
      v.zones = build_zones(list, counts);
      variants.push_back(std::move(v));
    }
  }

  // This count has a sentence of its own and is erased, so that the loop below does not report it
  // a second time.
  if (const auto it = counts.find("stacked"); it != counts.end()) {
    report.notes.push_back(count_text(it->second) +
                           " key/velocity cells had regions that sound together in the SFZ "
                           "(unison or layered); they became round robins (one plays per note)");
    counts.erase(it);
  }
  for (const auto& [text, n] : counts) report.notes.push_back(count_text(n) + " " + text);

  sampled::Manifest& m = out.manifest;
  std::set<std::string> kept_ids;
  for (sampled::Articulation& a : mains) {
    // An articulation without zones cannot play and is dropped. Its id stays out of kept_ids, so
    // that no variant is kept whose `for_` names a missing articulation.
    if (a.zones.empty()) continue;
    kept_ids.insert(a.id);
    m.articulations.push_back(std::move(a));
  }
  for (sampled::Articulation& v : variants) {
    if (!v.zones.empty() && kept_ids.contains(*v.for_)) m.articulations.push_back(std::move(v));
  }

  m.format = 1;
  m.name = std::string(name);
  m.tags = {"sfz"};
  m.outputs = {"main"};
  m.level_db = 0;
  // Needs the final articulations, and must run before the profile is read below.
  decide_family(m, regions, name, sfz_path, doc.folder, report.notes);

  std::vector<float> releases;
  for (const MappedRegion& r : regions) {
    if (r.trigger == RegionTrigger::attack && r.ampeg_release) releases.push_back(*r.ampeg_release);
  }
  if (!releases.empty()) {
    std::sort(releases.begin(), releases.end());
    // The median of the attack regions' release times, the upper one for an even count, in
    // milliseconds: 0.1, 0.2, 0.4 and 0.8 s give 400. One extreme region thus does not set the
    // default.
    const float ms = releases[releases.size() / 2] * 1000.0f;
    m.play["release_ms"] = std::round(std::clamp(ms, 5.0f, 2000.0f));
  }
  if (std::any_of(m.articulations.begin(), m.articulations.end(),
                  [](const sampled::Articulation& a) { return a.kind == "release"; })) {
    m.play["release_noise"] = 1;
  }
  // Read after decide_family, which may have turned a fretted instrument generic.
  if (m.profile == "fretted") m.play["legato"] = 0;

  // A set, so a file that several zones share is counted once.
  std::set<std::string> files;
  for (const sampled::Articulation& a : m.articulations) {
    for (const sampled::Zone& z : a.zones) {
      for (const sampled::Layer& l : z.layers) {
        for (const sampled::Sample& s : l.rr) {
          for (const auto& [output, file] : s.files) files.insert(file);
        }
      }
    }
  }
  report.files = files.size();
  m.made = {{"sfz", report.sfz}, {"tool", "sfz import"}};
  // Done before the summaries, so that the report describes the layers as the manifest will hold
  // them.
  m.normalize_layers();

  report.profile = m.profile;
  report.family = m.family;
  report.range = m.range;
  for (const sampled::Articulation& a : m.articulations) {
    // The two zeros are the layer and round robin counts, raised below to the largest found in any
    // zone or layer.
    ArticulationSummary s{a.id, a.name, a.kind, a.keyswitch, a.for_, a.zones.size(), 0, 0};
    for (const sampled::Zone& z : a.zones) {
      s.layers = std::max<std::uint64_t>(s.layers, z.layers.size());
      for (const sampled::Layer& l : z.layers) s.round_robins = std::max<std::uint64_t>(s.round_robins, l.rr.size());
    }
    report.articulations.push_back(std::move(s));
  }
  return out;
}

}  // namespace hm::sfz
