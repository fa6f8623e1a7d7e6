#include "engine/dsp/modfx/rows.h"

namespace hm {

const DeviceInfo phaser_info{"phaser", "phaser", "", {}, false};

}  // namespace hm
