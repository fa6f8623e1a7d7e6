#include "engine/dsp/more/rows.h"

namespace hm {

const DeviceInfo imager_info{"imager", "imager", "", {}, false};

}  // namespace hm
