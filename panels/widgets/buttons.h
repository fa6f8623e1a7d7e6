#pragma once
// Button looks (chips and animated buttons), the icon push button of the instrument panels, the
// focus ring, and text links that open a web page through the editor host.
#include <imgui.h>

#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {

enum class ButtonStyle : std::uint8_t { Primary = 0, Secondary = 1, Ghost = 2, Danger = 3 };

// #E3A545 at 75 % opacity, premultiplied.
inline constexpr Rgba FOCUS_RING{0xAA, 0x7C, 0x34, 0xBF};

// The maker's web page, opened by the editor footer's link.
inline constexpr std::string_view kMakerPageAddress = "https://quorvane.com";

// [gui-thread] A 1.5 px ring around the rectangle grown by 1.5 px.
void draw_focus_ring(ImDrawList* dl, const Rect& r);
// [gui-thread] Paints a chip whose interaction the caller already took.
void chip_button(const Rect& r, const Response& response, std::string_view label, bool on, Rgba accent);
// [gui-thread] Paints a button's fill and outline; answers the colour for its label or icon.
Rgba animated_button_look(const Rect& r, const Response& response, ButtonStyle style, bool enabled);
// Where an icon button puts its parts: the label size, the icon's centre and the label's left
// edge (both on the rect's vertical centre). The icon and label are centred as one group.
struct IconButtonLayout {
  float label_size = 0;
  bool has_icon = false;
  ImVec2 icon_centre{};
  ImVec2 label_start{};
};
// [any-thread] the layout for a label `label_width` wide at the layout's label size
IconButtonLayout icon_button_layout(const Rect& r, float label_width, bool has_icon);
// [any-thread] 12.5 px text in a rect at least 34 px tall, else 11.5 px
float icon_button_label_size(float height);

// [gui-thread] A push button in a rect the caller placed: an optional icon (an IconKind, or
// kNoIcon) and the label centred together in the style's look. Disabled, it still hovers but is
// never clicked nor focused. Its id is the current id scope's with ("btn", key).
Response icon_button(const Rect& r, std::string_view key, std::string_view label, std::uint8_t icon,
                     ButtonStyle style, bool enabled);

// [gui-thread] A text that opens `address` when clicked.
Response link_label(ImVec2 point, Anchor anchor, std::string_view text, std::string_view address, Rgba color,
                    Rgba hover_color, std::string_view id_source);

// Starts the system's URL handler for an address, without waiting; failures are ignored.
// The editor host installs the handler (processes are the platform layer's); until then
// nothing happens.
using OpenUrlHook = void (*)(std::string_view address);
// [gui-thread]
void set_open_url_hook(OpenUrlHook hook);
// [gui-thread]
void open_url(std::string_view address);

}  // namespace hm
