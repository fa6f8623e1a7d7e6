#include "engine/dsp/space/rows.h"

namespace hm {

const DeviceInfo reverb_info{"reverb", "reverb", "", {}, false};

}  // namespace hm
