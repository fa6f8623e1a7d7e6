#include "engine/dsp/builtin/rows.h"

namespace hm {

const DeviceInfo compressor_info{"compressor", "compressor", "", {}, false};

}  // namespace hm
