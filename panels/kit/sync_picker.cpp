/*
 * Shows a tempo-synced length as two rows of choices and writes the length a click stands for.
 * Each frame the stored value is matched to an option and a modifier, both rows are drawn from
 * that match, and a click is turned into a new value by one of two pure functions. Those functions
 * need the match made before the click, because the row not clicked supplies the other factor.
 */
#include "panels/kit/sync_picker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"

namespace hm {
namespace {

constexpr std::string_view kModifierLabels[3] = {"Straight", "Dotted", "Triplet"};
// An index beyond any option list, passed to the picker row when nothing matches.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

SyncMatch match_sync_value(std::span<const NoteRow> options, double value) {
  if (value <= 0.0) return {options.empty() ? std::nullopt : std::optional<std::size_t>(0), std::nullopt};
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Free options are skipped, since 0 times a modifier would otherwise match a tiny positive
    // length such as 0.003.
    if (options[i].beats <= 0.0) continue;
    // The first match in option order wins. The tolerance lets a rounded 0.667 still read as the
    // triplet of 1 beat.
    for (std::size_t m = 0; m < 3; ++m)
      if (std::fabs(options[i].beats * kSyncModifiers[m] - value) <= kSyncMatchBeats) return {i, m};
  }
  return {};
}

double sync_option_value(std::span<const NoteRow> options, const SyncMatch& shown, std::size_t index,
                         double max_beats) {
  const double b = options[index].beats;
  if (b <= 0.0) return 0.0;
  const double v = b * kSyncModifiers[shown.modifier.value_or(0)];
  // A modifier that would exceed the maximum is dropped: 2 beats dotted is 3, so with a maximum of
  // 2.5 the result is 2. The plain length itself is not checked.
  return v > max_beats ? b : v;
}

std::optional<double> sync_modifier_value(std::span<const NoteRow> options, const SyncMatch& shown,
                                          std::size_t modifier, double max_beats) {
  if (!shown.option || !shown.modifier || modifier >= 3) return std::nullopt;
  const double v = options[*shown.option].beats * kSyncModifiers[modifier];
  // Unlike a click on a note, this has no fallback, so the click writes nothing.
  if (v > max_beats) return std::nullopt;
  return v;
}

// Rows grow with the picker up to 20 px, reached at a height of 46; a height of 40 gives 17.
float sync_row_height(float h) { return std::min((h - 6.0f) / 2.0f, 20.0f); }

void sync_picker(PanelCtx& ctx, const Rect& rect, std::string_view parent, std::string_view name,
                 std::span<const NoteRow> options, double max_beats, Rgba accent,
                 std::optional<SyncCompanion> companion) {
  const double value = ctx.param_value(name);
  const SyncMatch shown = match_sync_value(options, value);
  const float row = sync_row_height(rect.height());
  const Rect notes{rect.min, {rect.max.x, rect.min.y + row}};
  const Rect modifiers{{rect.min.x, notes.max.y + 5.0f}, {rect.max.x, notes.max.y + 5.0f + row}};

  std::vector<std::string_view> labels;
  labels.reserve(options.size());
  for (const NoteRow& o : options) labels.push_back(o.label);
  const auto note = segment_picker(notes, widget_id("sync_n", parent, name), labels, shown.option.value_or(kNone),
                                   accent);
  const auto modifier = segment_picker(modifiers, widget_id("sync_m", parent, name), kModifierLabels,
                                       shown.modifier.value_or(kNone), value <= 0.0 ? palette::label : accent);

  Json write;
  if (note) {
    const double v = sync_option_value(options, shown, *note, max_beats);
    write[std::string(name)] = v;
    // The finite check keeps NaN and infinity, which JSON numbers cannot express, out of the
    // write.
    if (options[*note].beats <= 0.0 && companion && std::isfinite(companion->value))
      write[std::string(companion->name)] = companion->value;
  } else if (modifier) {
    if (const auto v = sync_modifier_value(options, shown, *modifier, max_beats)) write[std::string(name)] = *v;
  }
  // Both parameters go out in a single call, and a frame without a valid click sends nothing.
  if (!write.empty()) ctx.set_params_json(write);
}

}  // namespace hm
