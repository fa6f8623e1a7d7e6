#include "engine/dsp/eq/rows.h"

namespace hm {

const DeviceInfo eq_info{"eq", "eq", "", {}, false};

}  // namespace hm
