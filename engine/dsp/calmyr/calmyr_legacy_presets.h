#pragma once
// Calmyr was once saved under the id "galdren"; its record hands the preset store this move.
#include <filesystem>

#include "engine/device/params.h"

namespace hm {

// [any-thread] moves presets and favourites saved under the legacy id into Calmyr's place in
// the presets folder `root`.
void migrate_calmyr_legacy_presets(const std::filesystem::path& root);
// [any-thread] osc1..3_octave default to 1 where missing
void add_missing_osc_octaves(ParamMap& params);

}  // namespace hm
