#include "engine/dsp/snib/rows.h"

namespace hm {

const DeviceInfo snib_info{"snib", "snib", "", {}, false};

}  // namespace hm
