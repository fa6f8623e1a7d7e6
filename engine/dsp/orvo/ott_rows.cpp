#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo ott_info{"ott", "ott", "", {}, false};

}  // namespace hm
