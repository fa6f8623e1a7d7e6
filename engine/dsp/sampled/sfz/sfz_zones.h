#pragma once
// Key zones, velocity layers and round robins from freely overlapping SFZ regions: every key and
// velocity is looked at, each distinct set of sounding regions becomes a layer, neighbouring keys
// with identical layers share a zone.
#include <cstdint>
#include <vector>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_regions.h"

namespace hm::sfz {

// [any-thread] the zones of one articulation's regions (in region order), ordered by key; adds
// regions that sound together to the counter "stacked".
std::vector<sampled::Zone> build_zones(const std::vector<const MappedRegion*>& regions,
                                       SfzCounts& counts);

// [any-thread] how many samples (round robins over every zone and layer) build_zones gives for
// these regions, worked out from their ranges alone: linear in the regions, no cell is built
std::uint64_t count_zone_samples(const std::vector<const MappedRegion*>& regions);

}  // namespace hm::sfz
