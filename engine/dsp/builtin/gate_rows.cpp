#include "engine/dsp/builtin/rows.h"

namespace hm {

const DeviceInfo gate_info{"gate", "gate", "", {}, false};

}  // namespace hm
