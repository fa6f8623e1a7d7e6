#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo orvo_info{"orvo", "orvo", "", {}, false};

}  // namespace hm
