#pragma once
// One tokenized SFZ file mapped onto an instrument manifest: keyswitched articulations with
// release and legato variants, zones, family and range, playing defaults, and the import report.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_regions.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

namespace hm::sfz {

struct SfzMapping {
  sampled::Manifest manifest;
  ImportReport report;
};

// [any-thread] maps without writing anything; never fails (an instrument left without
// articulations is the caller's to refuse)
SfzMapping map_sfz_regions(const std::filesystem::path& sfz_path, const SfzDocument& doc,
                           std::string_view name);

// [any-thread] family, profile, fretted block and range of a manifest whose articulations are
// final; may append the note about a range below any standard tuning.
void decide_family(sampled::Manifest& manifest, const std::vector<MappedRegion>& regions,
                   std::string_view name, const std::filesystem::path& sfz_path,
                   std::string_view folder, std::vector<std::string>& notes);

}  // namespace hm::sfz
