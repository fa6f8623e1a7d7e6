#pragma once
// The strip of a pad's velocity layers along the velocity axis, each cut into one cell per hit,
// with the pad's hit mode: the round robins in turn, or always one chosen hit.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// Where a layer's cells lie.
struct HitColumn {
  float xl = 0.0f, xr = 0.0f;  // the layer's span on the velocity axis, 1 px inside
  float cell_height = 0.0f;    // of each of its hits, 2 px apart
  bool compact = false;        // too small for the velocity text
};

// [any-thread] The column of a layer from velocity lo to hi holding `hits` hits, in a strip whose
// cells run from `left` to `right`.
HitColumn hit_column(float left, float right, std::uint8_t lo, std::uint8_t hi, std::size_t hits);

// [any-thread] The pad's hit mode: 0 cycles its round robins, 1..8 always play that hit.
int pad_hit_mode(const PadValues& values);

// [gui-thread] The 72 px strip at (x0, top)..(x1, top + 72); `shown_hit` is the hit the sample
// view shows.
void draw_layer_hit_map(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, float x0, float x1, float top,
                        std::string_view track, const PadDef& pad, const PadValues& values, std::size_t shown_hit);

}  // namespace hm
