#pragma once
// The pad editor under the kit view's right column: the selected pad's name, note and choke
// group with its actions, the shown hit's waveform, the map of its layers and hits, and all its
// sound settings as knobs, switches, an EQ graph and the dynamics. It keeps nothing of its own:
// every value comes from the device state the panel last read, every change goes out as a command.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// [any-thread] The choke group a pad plays in from its `choke` value: the value itself, or with
// -1 the kit's group (a stored 0 counting as group 100; 0 when the kit gives none).
int shown_choke_group(double choke_value, const PadDef& pad);
// [any-thread] The kit's choke group of a pad (a stored 0 counting as 100); none when it gives none.
std::optional<std::int64_t> kit_choke_group(const PadDef& pad);

// [any-thread] The choke selector's option shown for a `choke` value: 0 for the kit's, 1 for
// none, 2.. for groups 1..8 (larger groups show as the eighth).
std::size_t choke_option(double choke_value);

// [any-thread] The layer and hit the sample view shows: the selection while the pad has it, else
// the pad's last layer (0 without any) and its first hit.
std::pair<std::size_t, std::size_t> shown_pad_hit(const std::optional<std::pair<std::size_t, std::size_t>>& selection,
                                                  const PadDef& pad);

// [gui-thread] The editor of the pad on `note` in `rect`; nothing when the kit has no such pad.
// `kit` is the playable kit for the waveforms (none while there is none); `kit_loading` says the
// kit's load job is still loading.
void draw_pad_editor(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                     std::span<const PadDef> pads, std::uint8_t note, const PlayableKit* kit, bool kit_loading);

}  // namespace hm
