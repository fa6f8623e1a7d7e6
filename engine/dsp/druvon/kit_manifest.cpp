/*
 * Turns kit.json text into a KitManifest and back, and loads manifests from kit folders. Loading
 * goes from file bytes through a UTF-8 check and parse_kit_manifest to the filling of blanks and
 * normalize; the cached variant wraps that path and shares one read-only result among callers.
 * Inside the parser a wrong shape travels as an exception, which parse_kit_manifest turns into
 * error text, so callers test the manifest and not a catch. The writer mirrors the reader's keys,
 * so a key added to one needs adding to the other. The cache is the only state shared between
 * calls, and its mutex guards every access to the entries.
 */
#include "engine/dsp/druvon/kit_manifest.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/dsp/sampled/library/main_list.h"
#include "engine/util/json_record.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// ---- reading ---------------------------------------------------------------------------------

struct Reader {
  // Held by reference, so the read result that owns the map must outlive the Reader;
  // parse_kit_manifest keeps both in the same call.
  const JsonSourceMap& source;

  std::vector<std::string> texts(const JsonAt& at) {
    std::vector<std::string> out;
    for (const JsonAt& e : json_elements(at, "a sequence")) out.push_back(json_text(e));
    return out;
  }

  // Parameter names are not checked, so a kit with names this build does not know still loads and
  // keeps them when written back. They are passed over later, when settings are applied.
  ParamValues values(const JsonAt& at) {
    ParamValues out;
    for (auto& [k, v] : json_entries(at, "a map")) out[k] = json_f64(v);
    return out;
  }

  std::map<std::string, ParamValues, std::less<>> nested_values(const JsonAt& at) {
    std::map<std::string, ParamValues, std::less<>> out;
    for (auto& [k, v] : json_entries(at, "a map")) out[k] = values(v);
    return out;
  }

  RrDef rr(const JsonAt& at) {
    // The slots of f follow the order of the names given here: f[0] is files, f[1] is gain_db.
    // Reordering or inserting a name means renumbering the uses below. In the records that follow,
    // the last list holds the names whose slots are used without a test.
    auto f = read_record(at, {"struct RrDef", {"files", "gain_db"}, {}}, source);
    RrDef out;
    if (f[0])
      for (auto& [k, v] : json_entries(*f[0], "a map")) out.files[k] = json_text(v);
    if (f[1]) out.gain_db = saturating_f32(json_f64(*f[1]));
    return out;
  }

  LayerDef layer(const JsonAt& at) {
    auto f = read_record(at, {"struct LayerDef", {"vel", "rr"}, {"vel"}}, source);
    LayerDef out;
    const auto vel = json_elements(*f[0], "an array of length 2");
    // The pair must be complete: [1, 64, 127] fails with "invalid length 3, expected an array of
    // length 2".
    if (vel.size() != 2)
      throw JsonShapeError("invalid length " + std::to_string(vel.size()) +
                               ", expected an array of length 2",
                           f[0]->pointer);
    // Anything up to 255 is accepted at this stage; normalize brings the pair into 1..127 and into
    // order.
    for (int i = 0; i < 2; ++i)
      out.vel[i] = static_cast<std::uint8_t>(json_unsigned(vel[static_cast<std::size_t>(i)], 255, "u8"));
    if (f[1])
      for (const JsonAt& e : json_elements(*f[1], "a sequence")) out.rr.push_back(rr(e));
    return out;
  }

  PadDef pad(const JsonAt& at) {
    auto f = read_record(
        at, {"struct PadDef", {"note", "name", "group", "choke", "layers", "settings"}, {"note"}},
        source);
    PadDef out;
    // A note of 200 parses, but normalize drops its pad later, so one pad outside the MIDI range
    // does not make the whole kit fail.
    out.note = static_cast<std::uint8_t>(json_unsigned(*f[0], 255, "u8"));
    if (f[1]) out.name = json_text(*f[1]);
    if (f[2]) out.group = json_text(*f[2]);
    // An explicit null means the same as a missing key. pad_json writes null for a pad without a
    // choke group, so this test is needed to read back what was written.
    if (f[3] && !f[3]->value->is_null()) out.choke = json_i64(*f[3]);
    if (f[4])
      for (const JsonAt& e : json_elements(*f[4], "a sequence")) out.layers.push_back(layer(e));
    if (f[5]) out.settings = values(*f[5]);
    return out;
  }

  MixDef mix(const JsonAt& at) {
    auto f = read_record(at, {"struct MixDef", {"name", "about", "pads", "mics", "bus"}, {"name"}},
                         source);
    MixDef out;
    out.name = json_text(*f[0]);
    if (f[1]) out.about = json_text(*f[1]);
    if (f[2]) out.pads = nested_values(*f[2]);
    if (f[3]) out.mics = nested_values(*f[3]);
    if (f[4]) out.bus = values(*f[4]);
    return out;
  }

  KitManifest manifest(const JsonAt& at) {
    auto f = read_record(at,
                         {"struct Manifest",
                          {"format", "id", "name", "category", "tags", "about", "license", "credit",
                           "source", "mics", "level_db", "pads", "mix", "mixes"},
                          {}},
                         source);
    KitManifest out;
    // Set before the keys are looked at, so it stays only when "mics" is absent. An explicit empty
    // list replaces it and is kept as written; read_kit_manifest fills that case.
    out.mics = default_main_list();
    if (f[0]) out.format = static_cast<std::uint32_t>(json_unsigned(*f[0], UINT32_MAX, "u32"));
    // The order of these pointers must match slots 1 to 3 of the name list above.
    std::string* texts_in_order[] = {&out.id, &out.name, &out.category};
    for (int i = 0; i < 3; ++i)
      if (f[static_cast<std::size_t>(1 + i)]) *texts_in_order[i] = json_text(*f[static_cast<std::size_t>(1 + i)]);
    if (f[4]) out.tags = texts(*f[4]);
    // These take slots 5 to 8, since slot 4 holds the tags.
    std::string* described[] = {&out.about, &out.license, &out.credit, &out.source};
    for (int i = 0; i < 4; ++i)
      if (f[static_cast<std::size_t>(5 + i)]) *described[i] = json_text(*f[static_cast<std::size_t>(5 + i)]);
    if (f[9]) out.mics = texts(*f[9]);
    if (f[10]) out.level_db = saturating_f32(json_f64(*f[10]));
    if (f[11])
      for (const JsonAt& e : json_elements(*f[11], "a sequence")) out.pads.push_back(pad(e));
    if (f[12]) out.mix = nested_values(*f[12]);
    if (f[13])
      for (const JsonAt& e : json_elements(*f[13], "a sequence")) out.mixes.push_back(mix(e));
    return out;
  }
};

// ---- writing ---------------------------------------------------------------------------------

// A 32-bit value written in its own shortest form ("0.1", not 0.10000000149011612); it reads
// back to the same float.
OrderedJson float_json(float v) {
  // The short text is parsed as a double, so the JSON holds a number and not a string. If it does
  // not parse, the plainly widened float is used.
  if (auto d = parse_number(format_number(v))) return OrderedJson(*d);
  return OrderedJson(static_cast<double>(v));
}

OrderedJson values_json(const ParamValues& values) {
  // Starting from an object makes an empty map come out as an object too.
  OrderedJson out = OrderedJson::object();
  for (const auto& [k, v] : values) out[k] = v;
  return out;
}

OrderedJson nested_json(const std::map<std::string, ParamValues, std::less<>>& m) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [k, v] : m) out[k] = values_json(v);
  return out;
}

OrderedJson pad_json(const PadDef& p) {
  OrderedJson out = OrderedJson::object();
  out["note"] = p.note;
  out["name"] = p.name;
  out["group"] = p.group;
  out["choke"] = p.choke ? OrderedJson(*p.choke) : OrderedJson(nullptr);
  OrderedJson layers = OrderedJson::array();
  for (const LayerDef& l : p.layers) {
    OrderedJson layer = OrderedJson::object();
    layer["vel"] = OrderedJson::array({l.vel[0], l.vel[1]});
    OrderedJson rrs = OrderedJson::array();
    for (const RrDef& r : l.rr) {
      OrderedJson rr = OrderedJson::object();
      OrderedJson files = OrderedJson::object();
      for (const auto& [mic, file] : r.files) files[mic] = file;
      rr["files"] = std::move(files);
      rr["gain_db"] = float_json(r.gain_db);
      rrs.push_back(std::move(rr));
    }
    layer["rr"] = std::move(rrs);
    layers.push_back(std::move(layer));
  }
  out["layers"] = std::move(layers);
  if (!p.settings.empty()) out["settings"] = values_json(p.settings);
  return out;
}

// ---- files -----------------------------------------------------------------------------------

fs::path kit_file(const fs::path& folder) { return folder / "kit.json"; }

// An entry whose time is not known is stored but never answered from, because a hit needs a known
// time on both sides.
struct CacheEntry {
  bool time_known = false;
  fs::file_time_type time{};
  std::shared_ptr<const KitManifest> manifest;
};

// fs::hash_value gives equal hashes to paths that compare equal, as the map's key lookup requires.
struct PathHash {
  std::size_t operator()(const fs::path& p) const { return fs::hash_value(p); }
};

struct ManifestCache {
  std::mutex lock;
  std::unordered_map<fs::path, CacheEntry, PathHash> entries;
};

ManifestCache& manifest_cache() {
  // Initialising a function-local static is thread-safe, so the first calls may race. As the
  // object is never deleted, no destructor at exit can take the mutex from a thread that is still
  // reading kits.
  static ManifestCache* cache = new ManifestCache;  // lives until the process ends
  return *cache;
}

constexpr std::size_t kCacheEmptiedAbove = 64;

}  // namespace

void KitManifest::normalize() {
  // Must go before the pads are counted or looked up by note, since the parser lets notes up to
  // 255 through.
  std::erase_if(pads, [](const PadDef& p) { return p.note > 127; });
  std::stable_sort(pads.begin(), pads.end(),
                   [](const PadDef& a, const PadDef& b) { return a.note < b.note; });
  // std::unique only removes neighbours, so it depends on the sort just above. Because that sort
  // is stable, of two pads on note 38 the one written first in the document stays.
  pads.erase(std::unique(pads.begin(), pads.end(),
                         [](const PadDef& a, const PadDef& b) { return a.note == b.note; }),
             pads.end());
  for (PadDef& pad : pads) {
    for (LayerDef& layer : pad.layers) {
      // A pair of [200, 0] becomes [127, 1] by the clamp and [1, 127] by the swap.
      for (std::uint8_t& v : layer.vel) v = std::clamp<std::uint8_t>(v, 1, 127);
      if (layer.vel[1] < layer.vel[0]) std::swap(layer.vel[0], layer.vel[1]);
    }
    // A pad that loses all its layers here is itself kept.
    std::erase_if(pad.layers, [](const LayerDef& l) { return l.rr.empty(); });
    // Sorts by the lowest velocity, so it has to follow the swap. Gaps and overlaps between layers
    // are left as they are.
    std::stable_sort(pad.layers.begin(), pad.layers.end(),
                     [](const LayerDef& a, const LayerDef& b) { return a.vel[0] < b.vel[0]; });
    if (pad.name.empty()) pad.name = "Pad " + std::to_string(pad.note);
  }
}

ManifestParse parse_kit_manifest(std::string_view text) {
  JsonReadOptions options;
  // With a key given twice in one object, the last value counts.
  options.later_key_wins = true;
  // Needed by this function: both the Reader and the shape error text below dereference
  // doc.source.
  options.map_source = true;
  options.skip_byte_order_mark = false;
  JsonReadResult doc = read_json_strict(text, options);
  if (!doc.ok()) return {std::nullopt, json_fault_text(text, doc)};
  // A JsonShapeError may come from any depth, such as one velocity in one layer. Catching it here
  // discards the half-built manifest, so a caller gets a complete record or none.
  try {
    Reader reader{*doc.source};
    return {reader.manifest(JsonAt{&doc.value, ""}), ""};
  } catch (const JsonShapeError& e) {
    return {std::nullopt, shape_error_text(e, *doc.source)};
  }
}

// Writes the record as it stands, without normalising or checking it. The keys left out are those
// whose absence gives the same value in the reader, for example a level_db of 0.
std::string write_kit_manifest(const KitManifest& m) {
  OrderedJson out = OrderedJson::object();
  out["format"] = m.format;
  out["id"] = m.id;
  out["name"] = m.name;
  out["category"] = m.category;
  out["tags"] = m.tags;
  out["about"] = m.about;
  out["license"] = m.license;
  out["credit"] = m.credit;
  out["source"] = m.source;
  out["mics"] = m.mics;
  if (m.level_db != 0) out["level_db"] = float_json(m.level_db);
  OrderedJson pads = OrderedJson::array();
  for (const PadDef& p : m.pads) pads.push_back(pad_json(p));
  out["pads"] = std::move(pads);
  if (!m.mix.empty()) out["mix"] = nested_json(m.mix);
  if (!m.mixes.empty()) {
    OrderedJson mixes = OrderedJson::array();
    for (const MixDef& mix : m.mixes) {
      OrderedJson j = OrderedJson::object();
      j["name"] = mix.name;
      j["about"] = mix.about;
      j["pads"] = nested_json(mix.pads);
      j["mics"] = nested_json(mix.mics);
      j["bus"] = values_json(mix.bus);
      mixes.push_back(std::move(j));
    }
    out["mixes"] = std::move(mixes);
  }
  return write_json_pretty(out);
}

std::string kit_folder_id(const fs::path& folder) {
  fs::path name = folder.filename();
  // "/k/jazz/" ends in an empty component, so the parent gives "jazz". The root is its own parent,
  // and the last test leaves its name empty.
  if (name.empty() && folder.has_parent_path() && folder.parent_path() != folder)
    name = folder.parent_path().filename();
  if (name == "." || name == "..") return "";
  const std::string text = name.string();
  if (is_valid_utf8(text)) return text;
  // Valid characters pass through unchanged; a negative code marks bytes that did not decode. The
  // id can therefore be put into JSON text even when the folder name cannot.
  return map_characters(text, [](long code, std::string_view bytes) {
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  });
}

ManifestRead read_kit_manifest(const fs::path& folder) {
  const fs::path file = kit_file(folder);
  const std::string shown = file.string();
  auto read = read_regular_file(file);
  if (auto* fault = std::get_if<FileReadFault>(&read)) return {std::nullopt, "cannot read " + shown + ": " + fault->reason};
  const std::string& text = std::get<std::string>(read);
  // Checked ahead of the parser so that bad bytes are reported as a file that cannot be read, not
  // as an invalid kit.
  if (!is_valid_utf8(text))
    return {std::nullopt, "cannot read " + shown + ": stream did not contain valid UTF-8"};
  ManifestParse parsed = parse_kit_manifest(text);
  if (!parsed.manifest) return {std::nullopt, shown + " is not a valid kit: " + parsed.error};
  KitManifest m = std::move(*parsed.manifest);
  // The id is completed before the name, because an empty name falls back to the id. A kit.json
  // that gives neither, in a folder "jazz", gets "jazz" for both.
  if (m.id.empty()) m.id = kit_folder_id(folder);
  if (m.name.empty()) m.name = m.id;
  if (m.mics.empty()) m.mics = default_main_list();
  // The first eight mics in document order stay; sample paths under the other names remain in the
  // pads' files.
  if (m.mics.size() > kMaxKitMics) m.mics.resize(kMaxKitMics);
  m.normalize();
  return {std::move(m), ""};
}

SharedManifestRead read_kit_manifest_cached(const fs::path& folder) {
  std::error_code ec;
  // Noted before the file is read: a file changed between the two reads carries an older time
  // and is read again next time.
  const fs::file_time_type time = fs::last_write_time(kit_file(folder), ec);
  const bool time_known = !ec;
  ManifestCache& cache = manifest_cache();
  {
    // The lock is released before the file is read, so a slow disk does not block other kits. Two
    // threads may then miss together and both read; each gets a valid manifest, and the later
    // insert stays in the cache.
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.entries.find(folder);
    // Compares for equality and not for newer, so a kit.json replaced by an older copy is read
    // again as well.
    if (it != cache.entries.end() && it->second.time_known && time_known && it->second.time == time)
      return {it->second.manifest, ""};
  }
  ManifestRead read = read_kit_manifest(folder);
  // Failures are not stored, so a broken kit is read again on each call and loads as soon as its
  // file is mended.
  if (!read.manifest) return {nullptr, std::move(read.error)};
  auto shared = std::make_shared<const KitManifest>(std::move(*read.manifest));
  std::lock_guard<std::mutex> hold(cache.lock);
  // The test comes before the insert, so the map can reach 65 entries; the next insert empties it
  // and leaves 1. Manifests already handed out live on through their shared pointers.
  if (cache.entries.size() > kCacheEmptiedAbove) cache.entries.clear();
  cache.entries[folder] = CacheEntry{time_known, time, shared};
  return {shared, ""};
}

std::size_t kit_manifest_cache_size() {
  ManifestCache& cache = manifest_cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.entries.size();
}

}  // namespace hm
