#include "engine/dsp/modfx/rows.h"

namespace hm {

const DeviceInfo tremolo_info{"tremolo", "tremolo", "", {}, false};

}  // namespace hm
