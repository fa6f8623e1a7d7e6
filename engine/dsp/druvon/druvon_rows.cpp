#include "engine/dsp/druvon/rows.h"

namespace hm {

const DeviceInfo druvon_info{"druvon", "druvon", "", {}, false};

}  // namespace hm
