#include "engine/harlune/rows.h"

namespace hm {

const DeviceInfo harlune_info{"harlune", "harlune", "", {}, false};

}  // namespace hm
