#pragma once
// Which panel an editor shows, chosen once from the device id, and the frame colours of each.
#include <cstdint>
#include <string_view>

#include "panels/fx/effect_ids.h"

namespace hm {

enum class PanelKind : std::uint8_t { vocoder, druvon, voltarn, snib, orvo, calmyr, harlune, pellum, effect };

// [any-thread]
PanelKind panel_kind_for(std::string_view device_id);

// Frame colours as 0xRRGGBB: clear colour and footer fill, footer line, dim and bright text.
struct FrameColors {
  std::uint32_t bg, line, dim, bright;
};
// [any-thread]
FrameColors frame_colors(PanelKind kind);

}  // namespace hm
