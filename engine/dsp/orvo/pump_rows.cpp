#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo pump_info{"pump", "pump", "", {}, false};

}  // namespace hm
