#include "engine/dsp/click/rows.h"

namespace hm {

const DeviceInfo click_info{"click", "click", "", {}, false};

}  // namespace hm
