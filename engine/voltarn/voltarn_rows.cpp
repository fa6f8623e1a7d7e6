/*
 * Defines the constant device record that carries the id "voltarn".
 */
#include "engine/voltarn/rows.h"

namespace hm {

const DeviceInfo voltarn_info{"voltarn", "voltarn", "", {}, false};

}  // namespace hm
