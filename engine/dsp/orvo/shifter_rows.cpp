#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo shifter_info{"shifter", "shifter", "", {}, false};

}  // namespace hm
