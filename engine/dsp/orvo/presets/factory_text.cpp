#include "engine/dsp/orvo/presets/factory_presets.h"

#include "engine/dsp/orvo/presets/factory_presets_bytes.h"

namespace hm {

// The factory sounds live in factory_presets.txt beside this file, grouped by category, with the
// set's conventions in its opening comment; the build compiles the file in byte for byte.
std::string_view orvo_factory_preset_text() {
  return std::string_view(kOrvoFactoryPresetBytes, sizeof(kOrvoFactoryPresetBytes));
}

}  // namespace hm
