#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

const DeviceInfo resonance_info{"resonance", "resonance", "", {}, false};

}  // namespace hm
