#include "engine/dsp/more/rows.h"

namespace hm {

const DeviceInfo transient_info{"transient", "transient", "", {}, false};

}  // namespace hm
