#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

const DeviceInfo voice_info{"voice", "voice", "", {}, false};

}  // namespace hm
