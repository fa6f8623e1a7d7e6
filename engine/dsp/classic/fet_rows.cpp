#include "engine/dsp/classic/rows.h"

namespace hm {

const DeviceInfo fet_info{"fet", "fet", "", {}, false};

}  // namespace hm
