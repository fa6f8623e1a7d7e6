#pragma once
// The tempo-sync picker: a row of note lengths (usually with "Free") over a Straight / Dotted /
// Triplet row; the stored value is the length in beats times 1, 1.5 or 2/3. The selection is
// worked out from the parameter every frame, so the picker keeps nothing between frames.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "panels/kit/curves.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::array<double, 3> kSyncModifiers = {1.0, 1.5, 2.0 / 3.0};

struct SyncSelection {
  std::optional<std::size_t> option;    // the row shown selected
  std::optional<std::size_t> modifier;  // 0 straight, 1 dotted, 2 triplet
};

// [any-thread] What a value shows: the first row (and no modifier) at 0 or below; else the
// first row and modifier whose length lies within 0.004 beat of it, or nothing.
SyncSelection sync_selection(std::span<const NoteRow> rows, double value);
// [any-thread] The value a click on row `row` writes (0 for a free row); the plain length
// when the modified one exceeds `max_beats`.
double sync_row_value(std::span<const NoteRow> rows, const SyncSelection& shown, std::size_t row, double max_beats);
// [any-thread] The value a click on modifier `m` writes; none without a matched row or when
// it would exceed `max_beats`.
std::optional<double> sync_modifier_value(std::span<const NoteRow> rows, const SyncSelection& shown, std::size_t m,
                                          double max_beats);

// [gui-thread] The picker in `rect` for parameter `name`; `free_companion` is written with a
// free row's 0 (a free-running setting that keeps the time the synced one had).
void sync_picker(PanelCtx& ctx, const Rect& rect, std::string_view parent, std::string_view name,
                 std::span<const NoteRow> rows, double max_beats, Rgba accent,
                 std::optional<ParamPair> free_companion = std::nullopt);

}  // namespace hm
