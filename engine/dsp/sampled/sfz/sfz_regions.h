#pragma once
// The region pass of the SFZ mapping: every tokenized region checked, its opcodes counted, and
// each usable one turned into a MappedRegion; the rest skipped with a reason.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

namespace hm::sfz {

using SfzCounts = std::map<std::string, std::uint64_t, std::less<>>;

enum class RegionTrigger : std::uint8_t { attack = 0, release = 1, legato = 2 };

struct MappedRegion {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> loop;  // frames, end exclusive
  std::optional<std::uint64_t> offset;
  std::optional<std::uint64_t> end;  // exclusive
  std::filesystem::path sample;
  std::string label;
  std::optional<float> ampeg_release;  // seconds
  double pitch_keycenter = 60;
  double tune_cents = 0;
  double pitch_keytrack = 100;  // cents per key
  std::int32_t seq_position = 1;
  std::int32_t lorand_milli = 0;
  float gain_db = 0;
  std::optional<std::uint8_t> sw_last;
  bool one_shot = false;
  RegionTrigger trigger = RegionTrigger::attack;
  std::uint8_t lokey = 0, hikey = 127;
  std::uint8_t lovel = 1, hivel = 127;
};

struct SampleLoopInfo {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> loop;  // frames, end exclusive
  std::optional<std::uint8_t> root;
};

struct ArticulationSummary {
  std::string id, name, kind;
  std::optional<std::uint8_t> keyswitch;
  std::optional<std::string> for_;
  std::uint64_t zones = 0;
  std::uint64_t layers = 0;        // most velocity layers in one zone
  std::uint64_t round_robins = 0;  // most samples in one layer
};

struct ImportReport {
  std::string sfz;
  std::uint64_t regions = 0;
  std::uint64_t imported_regions = 0;
  SfzCounts skipped;  // reason -> regions
  std::string profile, family;
  std::pair<std::uint8_t, std::uint8_t> range{0, 127};
  std::vector<ArticulationSummary> articulations;
  SfzCounts used;
  SfzCounts ignored;
  std::vector<std::string> ignored_control;
  SfzCounts skipped_headers;
  std::vector<std::string> notes;
  std::vector<std::string> missing_files;
  std::uint64_t files = 0;
};

// The usable regions and what the pass learnt on the way.
struct SfzRegionPass {
  std::vector<MappedRegion> regions;
  std::optional<std::uint8_t> sw_default;  // import-wide keyswitch default
};

// [any-thread] "locc64" -> "loccN": a trailing run of ASCII digits becomes one "N" unless the
// name is only digits.
std::string normalize_opcode_name(std::string_view name);

// [any-thread] loop and unity note of a RIFF/WAVE file's "smpl" chunk; empty when the file cannot
// be read or has none.
SampleLoopInfo read_wav_smpl(const std::filesystem::path& path);

// [any-thread] an opcode value as a number: finite and within 32-bit float, else none (the
// opcode's default applies).
std::optional<double> read_sfz_number(std::string_view value);

// [any-thread] the control and region passes: starts the report (sfz, regions, skipped headers,
// notes from the document's warnings) and fills its counters; reads each sample's smpl chunk
// once.
SfzRegionPass map_sfz_region_pass(const std::filesystem::path& sfz_path, const SfzDocument& doc,
                                  ImportReport& report);

}  // namespace hm::sfz
