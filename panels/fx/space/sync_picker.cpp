/*
 * Turns a parameter holding a length in beats into a two-row picker and a click back into a new
 * value. The drawing function reads the parameter, lets sync_selection find the row and modifier
 * to light, and hands a click to one of the two value functions. Nothing is stored, so a written
 * value shows up through the next frame's lookup.
 */
#include "panels/fx/space/sync_picker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"

namespace hm {

SyncSelection sync_selection(std::span<const NoteRow> rows, double value) {
  if (value <= 0.0) return {rows.empty() ? std::nullopt : std::optional<std::size_t>(0), std::nullopt};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Free rows have no length to scale, so a positive value never matches one.
    if (rows[i].beats <= 0.0) continue;
    for (std::size_t m = 0; m < kSyncModifiers.size(); ++m)
      if (std::fabs(rows[i].beats * kSyncModifiers[m] - value) <= 0.004) return {i, m};
  }
  return {};
}

double sync_row_value(std::span<const NoteRow> rows, const SyncSelection& shown, std::size_t row, double max_beats) {
  const double beats = rows[row].beats;
  if (beats <= 0.0) return 0.0;
  // The shown modifier carries over to the new row: dotted on a 4-beat row gives 6, and with a
  // maximum of 4 the row's plain 4 is written.
  const double v = beats * kSyncModifiers[shown.modifier.value_or(0)];
  return v > max_beats ? beats : v;
}

std::optional<double> sync_modifier_value(std::span<const NoteRow> rows, const SyncSelection& shown, std::size_t m,
                                          double max_beats) {
  if (!shown.option || !shown.modifier) return std::nullopt;
  // Scales the row's plain length, not the current value, so modifiers never stack: from a dotted
  // 1 beat (1.5), triplet gives 0.667.
  const double v = rows[*shown.option].beats * kSyncModifiers[m];
  if (v > max_beats) return std::nullopt;
  return v;
}

void sync_picker(PanelCtx& ctx, const Rect& rect, std::string_view parent, std::string_view name,
                 std::span<const NoteRow> rows, double max_beats, Rgba accent, std::optional<ParamPair> free_companion) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const double value = ctx.param_value(name);
  const SyncSelection shown = sync_selection(rows, value);
  const float h = std::min((rect.height() - 6.0f) * 0.5f, 20.0f);
  const Rect note_row{rect.min, {rect.max.x, rect.min.y + h}};
  const Rect mod_row{{rect.min.x, note_row.max.y + 5.0f}, {rect.max.x, note_row.max.y + 5.0f + h}};

  std::vector<std::string_view> labels;
  labels.reserve(rows.size());
  for (const NoteRow& r : rows) labels.push_back(r.label);
  const auto row = segment_picker(note_row, widget_id("sync_n", parent, name), labels, shown.option.value_or(kNone),
                                  accent);
  static constexpr std::string_view kModifiers[] = {"Straight", "Dotted", "Triplet"};
  const auto mod = segment_picker(mod_row, widget_id("sync_m", parent, name), kModifiers,
                                  shown.modifier.value_or(kNone), value <= 0.0 ? rgb(0x6E757F) : accent);
  if (row) {
    const double v = sync_row_value(rows, shown, *row, max_beats);
    // Row and companion go out in one call; a missing or non-finite companion leaves a plain write
    // of 0.
    if (v <= 0.0 && free_companion && std::isfinite(free_companion->second)) {
      const ParamPair pairs[] = {{name, 0.0}, *free_companion};
      ctx.set_param_values(pairs);
    } else {
      ctx.set_param_value(name, v);
    }
  } else if (mod) {
    if (const auto v = sync_modifier_value(rows, shown, *mod, max_beats)) ctx.set_param_value(name, *v);
  }
}

}  // namespace hm
