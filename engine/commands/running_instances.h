#pragma once
// The process-wide list of running chord-tool devices, through which the editor and the commands
// reach a running device directly. Entries outlive their devices until the next registration
// prunes them.
#include <memory>

#include "engine/harlune/instance.h"

namespace hm {

// [main-thread] drops the entries whose display record is gone, then appends this one.
void register_running_instance(std::shared_ptr<HarluneInstance> instance);

// [gui-thread] the first live entry whose display record is this one, or null.
std::shared_ptr<HarluneInstance> find_running_instance(const void* display);

}  // namespace hm
