#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

const DeviceInfo halftime_info{"halftime", "halftime", "", {}, false};

}  // namespace hm
