#include "engine/dsp/sampled/rows.h"

namespace hm {

const DeviceInfo sampled_info{"sampled", "sampled", "", {}, false};

}  // namespace hm
