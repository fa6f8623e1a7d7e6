#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo autowah_info{"autowah", "autowah", "", {}, false};

}  // namespace hm
