#include "engine/dsp/color/rows.h"

namespace hm {

const DeviceInfo tubeeq_info{"tubeeq", "tubeeq", "", {}, false};

}  // namespace hm
