#include "engine/dsp/classic/rows.h"

namespace hm {

const DeviceInfo buscomp_info{"buscomp", "buscomp", "", {}, false};

}  // namespace hm
