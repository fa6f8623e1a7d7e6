#pragma once
// What the EQ panel keeps between frames (in the effect panels' state, one per editor), which
// the editor's Delete key also reads.
#include <cstddef>
#include <optional>

namespace hm {

struct EqPanelState {
  std::optional<std::size_t> selected_band;  // 0..23
  // When the graph last had the pointer or a band drag (the panel context's clock): the Delete
  // key acts on the selection only shortly after.
  double hover_time = -1e300;
};

}  // namespace hm
