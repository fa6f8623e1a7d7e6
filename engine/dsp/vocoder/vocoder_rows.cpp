#include "engine/dsp/vocoder/rows.h"

namespace hm {

const DeviceInfo vocoder_info{"vocoder", "vocoder", "", {}, false};

}  // namespace hm
