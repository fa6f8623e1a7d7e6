#include "engine/dsp/more/rows.h"

namespace hm {

const DeviceInfo multiband_info{"multiband", "multiband", "", {}, false};

}  // namespace hm
