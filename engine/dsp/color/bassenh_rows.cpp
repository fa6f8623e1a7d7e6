#include "engine/dsp/color/rows.h"

namespace hm {

const DeviceInfo bassenh_info{"bassenh", "bassenh", "", {}, false};

}  // namespace hm
