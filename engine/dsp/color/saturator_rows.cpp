#include "engine/dsp/color/rows.h"

namespace hm {

const DeviceInfo saturator_info{"saturator", "saturator", "", {}, false};

}  // namespace hm
