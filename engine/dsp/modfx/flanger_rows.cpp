#include "engine/dsp/modfx/rows.h"

namespace hm {

const DeviceInfo flanger_info{"flanger", "flanger", "", {}, false};

}  // namespace hm
