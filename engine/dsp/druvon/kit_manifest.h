#pragma once
// A kit's manifest, kit.json: read, completed and normalised, written back for the kit save,
// and the user's own samples laid over it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// Parameter name to value, in byte order of the names.
using ParamValues = std::map<std::string, double, std::less<>>;

struct RrDef {
  std::map<std::string, std::string, std::less<>> files;  // mic name to sample path
  float gain_db = 0;
  bool operator==(const RrDef&) const = default;
};

struct LayerDef {
  std::uint8_t vel[2] = {1, 127};  // lowest and highest velocity, both inclusive
  std::vector<RrDef> rr;
  bool operator==(const LayerDef& o) const {
    return vel[0] == o.vel[0] && vel[1] == o.vel[1] && rr == o.rr;
  }
};

struct PadDef {
  std::uint8_t note = 0;
  std::string name;
  std::string group;
  std::optional<std::int64_t> choke;
  std::vector<LayerDef> layers;
  ParamValues settings;
  bool operator==(const PadDef&) const = default;
};

struct MixDef {
  std::string name;
  std::string about;
  std::map<std::string, ParamValues, std::less<>> pads;  // pad key to pad parameters
  std::map<std::string, ParamValues, std::less<>> mics;  // mic name to mic parameters
  ParamValues bus;                                        // kit-wide parameters
  bool operator==(const MixDef&) const = default;
};

struct KitManifest {
  std::uint32_t format = 1;
  std::string id;
  std::string name;
  std::string category;
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::string source;
  std::vector<std::string> mics;  // the reader gives ["main"] when the document names none
  float level_db = 0;
  std::vector<PadDef> pads;
  std::map<std::string, ParamValues, std::less<>> mix;  // the kit's own mic mix
  std::vector<MixDef> mixes;

  // [any-thread] every pad on its own note 0..127 in note order, velocities in 1..127 and
  // ordered, no empty layer, layers by lowest velocity, every pad named
  void normalize();
  bool operator==(const KitManifest&) const = default;
};

// At most this many mics of a kit are used.
inline constexpr std::size_t kMaxKitMics = 8;

struct ManifestParse {
  std::optional<KitManifest> manifest;
  std::string error;  // the reader's message with its line and column
};
// [any-thread] a kit.json text as written, without completion or normalisation
ManifestParse parse_kit_manifest(std::string_view text);

// [any-thread] kit.json text: pretty, in record order, level 0, an empty mix, no mixes and empty
// pad settings left out; it reads back to the same record.
std::string write_kit_manifest(const KitManifest& manifest);

struct ManifestRead {
  std::optional<KitManifest> manifest;
  std::string error;  // "cannot read {}: {}" or "{} is not a valid kit: {}"
};
// [any-thread] the folder's kit.json read, completed (id, name, mics) and normalised
ManifestRead read_kit_manifest(const std::filesystem::path& folder);
// [any-thread] the id a kit takes from its folder: the last component as text, invalid UTF-8
// replaced ("" for a root); a trailing separator is ignored
std::string kit_folder_id(const std::filesystem::path& folder);

struct SharedManifestRead {
  std::shared_ptr<const KitManifest> manifest;
  std::string error;
};
// [any-thread] the same, answered from a process-wide cache while kit.json keeps its
// modification time; takes the cache's lock only around lookups and inserts
SharedManifestRead read_kit_manifest_cached(const std::filesystem::path& folder);
// [any-thread] the number of folders the cache holds (for tests and diagnostics)
std::size_t kit_manifest_cache_size();

}  // namespace hm
