#include "engine/dsp/color/rows.h"

namespace hm {

const DeviceInfo retro_info{"retro", "retro", "", {}, false};

}  // namespace hm
