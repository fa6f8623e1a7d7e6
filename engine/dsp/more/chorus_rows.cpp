#include "engine/dsp/more/rows.h"

namespace hm {

const DeviceInfo chorus_info{"chorus", "chorus", "", {}, false};

}  // namespace hm
