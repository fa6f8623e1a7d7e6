#include "engine/dsp/builtin/rows.h"

namespace hm {

const DeviceInfo limiter_info{"limiter", "limiter", "", {}, false};

}  // namespace hm
