#include "engine/dsp/more/rows.h"

namespace hm {

const DeviceInfo amp_info{"amp", "amp", "", {}, false};

}  // namespace hm
