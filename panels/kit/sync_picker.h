#pragma once
// The two-row tempo-sync picker of the delay, reverb and modulation panels: note lengths (with
// "Free" where the length may run free) above the modifiers Straight, Dotted and Triplet. The
// selection is read back from the stored length every frame, so the picker keeps no state.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "panels/kit/curves.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// Straight, Dotted, Triplet.
inline constexpr double kSyncModifiers[3] = {1.0, 1.5, 2.0 / 3.0};
// How close a stored length must be to an option times a modifier to count as that choice.
inline constexpr double kSyncMatchBeats = 0.004;

// The option and modifier a stored length reads as; neither when it matches none.
struct SyncMatch {
  std::optional<std::size_t> option;
  std::optional<std::size_t> modifier;
};

// A parameter written together with 0 when a free option is picked, so the speed carries over.
struct SyncCompanion {
  std::string_view name;
  double value = 0.0;
};

// [any-thread] A length of 0 or less shows the first option and no modifier.
SyncMatch match_sync_value(std::span<const NoteRow> options, double value);
// [any-thread] The length a click on option `index` writes (0 for a free option).
double sync_option_value(std::span<const NoteRow> options, const SyncMatch& shown, std::size_t index,
                         double max_beats);
// [any-thread] The length a click on modifier `modifier` writes; none above the largest
// length, and none unless the stored length matched an option (the first option shown for a
// length of 0 or less is no match, even where that option is a note).
std::optional<double> sync_modifier_value(std::span<const NoteRow> options, const SyncMatch& shown,
                                          std::size_t modifier, double max_beats);
// [any-thread] Each row's height for a picker of height h.
float sync_row_height(float h);

// [gui-thread] Draws the picker into rect and writes a clicked choice as one gesture.
void sync_picker(PanelCtx& ctx, const Rect& rect, std::string_view parent, std::string_view name,
                 std::span<const NoteRow> options, double max_beats, Rgba accent,
                 std::optional<SyncCompanion> companion = std::nullopt);

}  // namespace hm
