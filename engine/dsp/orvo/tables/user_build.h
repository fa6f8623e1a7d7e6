#pragma once
// Playable tables from the user wavetables an Orvo instance carries in its state.
#include <memory>

#include "engine/dsp/orvo/recipes/user_table.h"
#include "engine/dsp/orvo/tables/wavetable.h"

namespace hm {

// [main-thread, editor-thread] every frame normalised as factory frames are, then all levels.
// Never cached: each call builds a new table.
std::shared_ptr<const Wavetable> build_user_table(const UserTable& table);

}  // namespace hm
