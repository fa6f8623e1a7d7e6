#pragma once
// The FX view's three cards below the tiles: the open effect in detail, the other switched-on
// effects, and the synthesizer's output and voice settings.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "panels/orvo/fx/fx_view.h"

namespace hm {

// What the view reads once at the start of a frame.
struct FxFrame {
  RackOrder order{};
  std::array<bool, kRackUnits> on{};
  std::size_t count = 0;  // switched on
  std::size_t open = 8;
  FxTileLayout tiles;
};
// [gui-thread]
FxFrame orvo_fx_frame(PanelCtx& ctx, const OrvoPanelState& page, float width);

struct FxCardContext {
  PanelCtx& ctx;
  ImDrawList* ui;
  OrvoPanelState& page;
  const ModSnapshot& snapshot;
  std::string_view track;
  const CommandContext& command;
};

// [gui-thread]
void orvo_fx_detail_card(const FxCardContext& c, const FxFrame& f, const Rect& card);
// [gui-thread]
void orvo_fx_also_on_card(const FxCardContext& c, std::span<const std::size_t> effects, const Rect& card);
// [gui-thread]
void orvo_fx_output_card(const FxCardContext& c, const Rect& card);

}  // namespace hm
