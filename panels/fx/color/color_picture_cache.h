#pragma once
// The colour panels' picture cache: the last point list of every picture, kept per thread and
// handed back while the picture's inputs (folded into its content key) stay the same, so an
// unchanged panel costs one lookup and one copy per picture and frame.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "panels/widgets/drag_state.h"

namespace hm {

// Past this many widget ids the thread's map is emptied before the next new id goes in, so
// however many instances share a thread the memory stays flat.
inline constexpr std::size_t kColorCacheCapacity = 512;

using PicturePoints = std::vector<ImVec2>;

// [gui-thread] The picture stored under `widget_id` when it was made for `content_key`, else
// the fresh result of `compute` (which must not use this cache), stored for next time.
PicturePoints color_cache_points(std::uint64_t widget_id, std::uint64_t content_key,
                                 FunctionRef<PicturePoints()> compute);

// [gui-thread] How many pictures the calling thread's map holds.
std::size_t color_cache_size();
// [gui-thread] Empties the calling thread's map.
void color_cache_clear();

}  // namespace hm
