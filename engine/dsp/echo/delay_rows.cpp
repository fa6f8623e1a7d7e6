#include "engine/dsp/echo/rows.h"

namespace hm {

const DeviceInfo delay_info{"delay", "delay", "", {}, false};

}  // namespace hm
