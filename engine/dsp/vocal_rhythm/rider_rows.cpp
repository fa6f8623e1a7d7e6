#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

const DeviceInfo rider_info{"rider", "rider", "", {}, false};

}  // namespace hm
