#include "engine/dsp/classic/rows.h"

namespace hm {

const DeviceInfo clipper_info{"clipper", "clipper", "", {}, false};

}  // namespace hm
