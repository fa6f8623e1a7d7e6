#include "engine/dsp/orvo/rows.h"

namespace hm {

const DeviceInfo shimmer_info{"shimmer", "shimmer", "", {}, false};

}  // namespace hm
