#pragma once
// Which panel an editor shows, chosen once from the device's record, and the frame colours of each.
#include <cstdint>
#include <string_view>

#include "engine/device/device_record.h"

namespace hm {

// [any-thread] the editor kind the device's record names; an unknown id gets the first kind.
PanelKind panel_kind_for(std::string_view device_id);

// Frame colours as 0xRRGGBB: clear colour and footer fill, footer line, dim and bright text.
struct FrameColors {
  std::uint32_t bg, line, dim, bright;
};
// [any-thread]
FrameColors frame_colors(PanelKind kind);

}  // namespace hm
