#include "engine/dsp/tune/rows.h"

namespace hm {

const DeviceInfo tune_info{"tune", "tune", "", {}, false};

}  // namespace hm
