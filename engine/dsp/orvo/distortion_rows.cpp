#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo distortion_info{"distortion", "distortion", "", {}, false};

}  // namespace hm
