#include "engine/dsp/calmyr/rows.h"

namespace hm {

const DeviceInfo calmyr_info{"calmyr", "calmyr", "", {}, false};

}  // namespace hm
