/*
 * Supplies the list of kit packs, from the server or from the last list kept for the same address.
 * Online, load_pack_index fetches index.json, parses it, then keeps it on disk and in memory;
 * offline it looks in memory first and then in the file, which refills the memory. The kept file
 * goes through the same read_packs as the server's document, so cache_text must write the shape
 * read_pack accepts.
 */
#include "engine/dsp/druvon/pack_index.h"

#include <mutex>
#include <optional>

#include "engine/dsp/druvon/pack_fetch.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_record.h"
#include "engine/util/json_write.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// The index is a list of short records; anything near this size is not one.
constexpr std::uint64_t kMaxIndexBytes = 64ull << 20;
constexpr const char* kCacheFile = ".packs-index.json";

// Holds one list at a time, paired with its base URL; a list from another address replaces it. The
// lock covers only copying in or out, not a fetch or a file read.
struct IndexCache {
  std::mutex lock;
  std::optional<std::pair<std::string, std::vector<PackInfo>>> kept;
};

IndexCache& index_cache() {
  static IndexCache* cache = new IndexCache;  // lives until the process ends
  return *cache;
}

// The entries of f follow the order of the field names, so f[0] is "id" and f[8] is "sha256"; a
// name added in the middle shifts the indexes after it. Only "id" is required and read without a
// check; another field that is absent keeps PackInfo's default.
PackInfo read_pack(const JsonAt& at, const JsonSourceMap& source) {
  auto f = read_record(at,
                       {"struct PackInfo",
                        {"id", "name", "category", "tags", "about", "license", "credit", "bytes", "sha256"},
                        {"id"}},
                       source);
  PackInfo p;
  p.id = json_text(*f[0]);
  std::string* texts[] = {&p.name, &p.category};
  for (int i = 0; i < 2; ++i)
    if (f[static_cast<std::size_t>(1 + i)]) *texts[i] = json_text(*f[static_cast<std::size_t>(1 + i)]);
  if (f[3])
    for (const JsonAt& t : json_elements(*f[3], "a sequence")) p.tags.push_back(json_text(t));
  std::string* more[] = {&p.about, &p.license, &p.credit};
  for (int i = 0; i < 3; ++i)
    if (f[static_cast<std::size_t>(4 + i)]) *more[i] = json_text(*f[static_cast<std::size_t>(4 + i)]);
  if (f[7]) p.bytes = json_unsigned(*f[7], UINT64_MAX, "u64");
  if (f[8]) p.sha256 = json_text(*f[8]);
  return p;
}

std::vector<PackInfo> read_packs(const JsonAt& at, const JsonSourceMap& source) {
  std::vector<PackInfo> out;
  for (const JsonAt& e : json_elements(at, "a sequence")) out.push_back(read_pack(e, source));
  return out;
}

JsonReadOptions document_options() {
  JsonReadOptions o;
  // Both parsers here dereference doc.source, so the source map has to be asked for.
  o.map_source = true;
  o.skip_byte_order_mark = false;
  return o;
}

std::string cache_text(const std::string& base_url, const std::vector<PackInfo>& packs) {
  OrderedJson list = OrderedJson::array();
  for (const PackInfo& p : packs) {
    OrderedJson j = OrderedJson::object();
    j["id"] = p.id;
    j["name"] = p.name;
    j["category"] = p.category;
    j["tags"] = p.tags;
    j["about"] = p.about;
    j["license"] = p.license;
    j["credit"] = p.credit;
    j["bytes"] = p.bytes;
    j["sha256"] = p.sha256;
    list.push_back(std::move(j));
  }
  // The shape is [base URL, [pack, ...]]; the address lets a later read reject a list kept for
  // another server.
  return write_json(OrderedJson::array({base_url, std::move(list)}));
}

// A missing, damaged or misshapen file counts as no cache and is not reported. The size check
// comes first because the elements 0 and 1 are read below.
std::optional<std::pair<std::string, std::vector<PackInfo>>> read_cache_file(const fs::path& file) {
  const std::optional<std::string> read = read_file_text(file);
  if (!read) return std::nullopt;
  const std::string& text = *read;
  JsonReadResult doc = read_json_strict(text, document_options());
  if (!doc.ok() || !doc.value.is_array() || doc.value.size() != 2) return std::nullopt;
  try {
    const JsonAt root{&doc.value, ""};
    return std::pair(json_text(root.element(0)), read_packs(root.element(1), *doc.source));
  } catch (const JsonShapeError&) {
    return std::nullopt;
  }
}

}  // namespace

PackIndexRead parse_pack_index(std::string_view text) {
  JsonReadResult doc = read_json_strict(text, document_options());
  if (!doc.ok()) return {{}, json_fault_text(text, doc)};
  try {
    return {read_packs(JsonAt{&doc.value, ""}, *doc.source), ""};
  } catch (const JsonShapeError& e) {
    return {{}, shape_error_text(e, *doc.source)};
  }
}

PackIndexRead load_pack_index(const fs::path& kits_folder, const std::string& base_url, bool online,
                              const JobStop* stop) {
  IndexCache& cache = index_cache();
  if (!online) {
    {
      std::lock_guard<std::mutex> hold(cache.lock);
      if (cache.kept && cache.kept->first == base_url) return {cache.kept->second, ""};
    }
    auto file = read_cache_file(kits_folder / kCacheFile);
    // An empty list without an error: install_pack then finds no match and asks the server.
    if (!file || file->first != base_url) return {};
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.kept = *file;
    return {std::move(file->second), ""};
  }
  std::string body;
  const std::string fault = fetch_url(
      base_url + "index.json",
      [&](const char* data, std::size_t n) {
        body.append(data, n);
        return std::string();
      },
      [](std::uint64_t, std::uint64_t) {}, kMaxIndexBytes, stop);
  // A failed fetch or parse returns before either copy is touched, so the last good list stays
  // usable offline.
  if (!fault.empty()) return {{}, fault};
  PackIndexRead read = parse_pack_index(body);
  if (!read.error.empty()) return {{}, "the pack index is not valid: " + read.error};
  std::error_code ec;
  fs::create_directories(kits_folder, ec);
  // The outcome of saving is not reported: if it fails, the memory copy below still serves this
  // process.
  write_file_atomically(kits_folder / kCacheFile, cache_text(base_url, read.packs));
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.kept = std::pair(base_url, read.packs);
  return read;
}

}  // namespace hm
