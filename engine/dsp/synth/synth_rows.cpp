#include "engine/dsp/synth/rows.h"

namespace hm {

const DeviceInfo synth_info{"synth", "synth", "", {}, false};

}  // namespace hm
