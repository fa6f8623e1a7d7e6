#include "engine/dsp/classic/rows.h"

namespace hm {

const DeviceInfo opto_info{"opto", "opto", "", {}, false};

}  // namespace hm
