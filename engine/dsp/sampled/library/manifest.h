#pragma once
// The instrument manifest ("instrument.json"): its records, reading, canonical order, checks,
// writing and saving.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/dsp/sampled/library/main_list.h"

namespace hm::sampled {

struct Position {
  std::uint8_t string = 0;
  std::uint8_t fret = 0;
  bool operator==(const Position&) const = default;
};

struct Sample {
  std::map<std::string, std::string> files;  // output name -> file path
  float gain_db = 0;
  float tune_cents = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> loop_frames;
  std::optional<float> peak_db;
  std::optional<std::uint8_t> heard_vel;
  std::optional<std::uint8_t> root;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint64_t> end;
  bool operator==(const Sample&) const = default;
};

struct Layer {
  std::pair<std::uint8_t, std::uint8_t> vel{1, 127};
  std::vector<Sample> rr;
  bool operator==(const Layer&) const = default;
};

struct Zone {
  std::uint8_t root = 60;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> keys;
  std::optional<Position> position;
  std::optional<std::string> pedal;
  std::optional<std::uint8_t> from;
  std::vector<Layer> layers;
  bool operator==(const Zone&) const = default;
};

struct Articulation {
  std::string id{};
  std::string name{};
  std::string kind{};
  std::string mode = "switch";
  std::optional<std::uint8_t> keyswitch{};
  std::optional<std::string> for_{};  // key "for"
  std::optional<std::string> on{};
  std::optional<std::string> via{};
  std::vector<Zone> zones{};
  bool operator==(const Articulation&) const = default;
};

struct Art {
  std::string hero{}, thumb{}, backdrop{}, accent{};
  std::vector<std::string> palette{};
  std::string credit{}, about{};
  bool empty() const;
  bool operator==(const Art&) const = default;
};

struct StringDef {
  std::string name;
  std::uint8_t open = 0;
  bool operator==(const StringDef&) const = default;
};

struct Fretted {
  std::vector<StringDef> strings;
  std::uint8_t frets = 24;
  bool operator==(const Fretted&) const = default;
};

struct Manifest {
  std::uint32_t format = 1;
  std::string id;
  std::string name;
  std::string profile = "generic";
  std::string family;
  std::vector<std::string> tags;
  std::string about, license, credit, source;
  std::vector<std::string> outputs = default_main_list();
  std::pair<std::uint8_t, std::uint8_t> range{0, 127};
  float level_db = 0;
  std::optional<Fretted> fretted;
  std::vector<Articulation> articulations;
  std::map<std::string, double> play;
  std::map<std::string, std::string> made;
  std::optional<Art> art;

  // [any-thread] one complete document; the error text ends with " at line L column C"
  static std::variant<Manifest, std::string> from_json(std::string_view bytes);
  // [any-thread] empty layers and zones dropped, layers by velocity, zones by root and string
  void normalize_layers();
  bool operator==(const Manifest&) const = default;
};

inline constexpr std::string_view kManifestFile = "instrument.json";

// [any-thread] a path as text; bytes that are not UTF-8 become U+FFFD
std::string path_text(const std::filesystem::path& path);

// [any-thread] the file a sample's `files` text names: a rooted text ("/", "\\" or a drive
// letter's "C:\\") stands for itself, any other is relative to the instrument folder; a "\\"
// separates folders as "/" does, since instruments are also made where that is the separator.
std::filesystem::path resolve_sample_path(const std::filesystem::path& folder, std::string_view text);

// [any-thread] <folder>/instrument.json read, completed (id, name, outputs) and normalised
std::variant<Manifest, std::string> read_manifest(const std::filesystem::path& folder);
// [any-thread] every problem, in the order found; sample files are looked at only with a folder
std::vector<std::string> validate_manifest(const Manifest& manifest,
                                           const std::optional<std::filesystem::path>& folder);
// [any-thread] the text of instrument.json
std::string write_manifest(const Manifest& manifest);
// [any-thread] writes instrument.json into the folder (created with its parents) through a
// temporary file of its own; the error text, or none on success
std::optional<std::string> save_manifest(const Manifest& manifest,
                                         const std::filesystem::path& folder);

}  // namespace hm::sampled
