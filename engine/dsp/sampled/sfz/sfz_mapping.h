#pragma once
// One tokenized SFZ file mapped onto an instrument manifest: keyswitched articulations with
// release and legato variants, zones, family and range, playing defaults, and the import report.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_regions.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

namespace hm::sfz {

// The most samples (round robins over every zone, layer and articulation) an import writes.
// Overlapping regions are copied into every key and velocity cell they share, so the table can
// grow far past the regions; real libraries, 100,000 regions laid out key by key among them, stay
// well below, while a few thousand regions piled on random ranges would pass gigabytes.
inline constexpr std::uint64_t kMaxZoneSamples = 1'000'000;

struct SfzMapping {
  sampled::Manifest manifest;
  ImportReport report;
  // The samples the zones hold, counted before any is built: above kMaxZoneSamples no zone is
  // built and the manifest has no articulations.
  std::uint64_t zone_samples = 0;
};

// [any-thread] maps without writing anything; never fails (an instrument left without
// articulations, or with too many zone samples, is the caller's to refuse)
SfzMapping map_sfz_regions(const std::filesystem::path& sfz_path, const SfzDocument& doc,
                           std::string_view name);

// [any-thread] family, profile, fretted block and range of a manifest whose articulations are
// final; may append the note about a range below any standard tuning.
void decide_family(sampled::Manifest& manifest, const std::vector<MappedRegion>& regions,
                   std::string_view name, const std::filesystem::path& sfz_path,
                   std::string_view folder, std::vector<std::string>& notes);

}  // namespace hm::sfz
