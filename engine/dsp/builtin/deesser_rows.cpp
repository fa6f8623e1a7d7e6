#include "engine/dsp/builtin/rows.h"

namespace hm {

const DeviceInfo deesser_info{"deesser", "deesser", "", {}, false};

}  // namespace hm
