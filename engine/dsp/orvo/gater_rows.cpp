#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo gater_info{"gater", "gater", "", {}, false};

}  // namespace hm
