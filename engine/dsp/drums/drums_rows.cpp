#include "engine/dsp/drums/rows.h"

namespace hm {

const DeviceInfo drums_info{"drums", "drums", "", {}, false};

}  // namespace hm
