/*
 * Draws the source chips and the macro knob row. A chip shows its source's live level and whether
 * a listed modulation uses it; starting a drag on one stores a SourceDrag in the shared panel
 * state, where the knobs can find it. The grid comes from orvo_chip_grid and the words from
 * source_texts, while the macro captions are built from the current parameters.
 */
#include "panels/orvo/modview/source_chips.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_widgets.h"

namespace hm {
namespace {

// The same index range that orvo_source_label names MACRO 1 to MACRO 4.
bool is_macro(std::size_t source) { return source >= 15 && source <= 18; }

}  // namespace

// Chips fill the grid row by row. They are laid out from the width alone, so the height is checked
// chip by chip as they are drawn.
void orvo_source_chips(ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                       std::span<const std::size_t> sources) {
  const ChipGrid g = orvo_chip_grid(r.width(), sources.size());
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::size_t source = sources[k];
    const float x = r.min.x + static_cast<float>(k % g.columns) * (g.chip_width + kChipGap);
    const float y = r.min.y + static_cast<float>(k / g.columns) * kChipPitch;
    // Later chips are on this row or lower, so the first one that does not fit ends the strip. The
    // extra point absorbs rounding.
    if (y + kChipHeight > r.max.y + 1.0f) break;
    const Rect chip{{x, y}, {x + g.chip_width, y + kChipHeight}};
    const float cy = chip.centre().y;
    const Response resp = interact(chip.min, chip.max, widget_id("osrc", "orvo", std::to_string(source)));
    // Set only on the frame the drag starts. The chip's centre goes along as the drag's origin.
    if (resp.drag_started) state.source_drag = SourceDrag{true, source, chip.centre()};
    const bool used = std::any_of(snapshot.rows.begin(), snapshot.rows.end(),
                                  [&](const ModRow& row) { return row.src == source; });
    const Rgba kind = orvo_source_colour(source);
    ui->AddRectFilled(chip.min, chip.max, im(resp.hot() ? orvo_colour::box_hot : orvo_colour::box), 4.0f);
    ui->AddRect({chip.min.x + 0.5f, chip.min.y + 0.5f}, {chip.max.x - 0.5f, chip.max.y - 0.5f},
                im(used ? at_alpha(kind, 140) : orvo_colour::outline), 4.0f, 0, 1.0f);

    ui->AddRectFilled({x + 6.0f, y + 5.0f}, {x + 9.0f, y + 19.0f}, im(orvo_colour::track), 1.0f);
    // The bar shows magnitude, so a source at -0.5 fills it as far as one at 0.5: 7 of its 14
    // points. An index beyond the snapshot's values reads as 0.
    const float live = source < snapshot.values.size() ? std::fabs(snapshot.values[source]) : 0.0f;
    // A macro is a knob position, so it shows even without a running synthesizer.
    const float level = snapshot.valid || is_macro(source) ? live : 0.0f;
    const float h = 14.0f * std::min(level, 1.0f);
    if (h > 0.5f) ui->AddRectFilled({x + 6.0f, y + 19.0f - h}, {x + 9.0f, y + 19.0f}, im(kind), 1.0f);

    // Keeps a long label off the three grip dots at the right edge; the max stops the clip
    // rectangle from inverting on a very narrow chip.
    ui->PushClipRect(chip.min, {std::max(chip.min.x, chip.max.x - 12.0f), chip.max.y}, true);
    spaced_text(ui, {x + 14.0f, cy}, kLeftCentre, orvo_source_label(source), 8.6f, 0.9f,
                used ? mix_toward(kind, orvo_colour::bright, 0.4f) : orvo_colour::text);
    ui->PopClipRect();
    for (float dy : {-4.0f, 0.0f, 4.0f}) ui->AddCircleFilled({chip.max.x - 7.0f, cy + dy}, 0.9f, im(orvo_colour::dim), 8);
    hover_text(resp, std::string(kOrvoModSources[std::min(source, kOrvoSourceCount - 1)]) +
                         ": drag onto any knob to modulate it");
  }
}

// macro counts from 0, while the fallback caption counts from 1. A cell 150 points wide holds 150
// / 6.6 = 22 whole characters, and a negative width gives an empty caption.
std::string orvo_macro_caption(const ParamMap& params, std::size_t macro, float cell_width) {
  std::string caption = orvo_upper_ascii(orvo_macro_targets_text(params, macro));
  if (caption.empty()) caption = "MACRO " + std::to_string(macro + 1);
  // The captions are parameter words, ASCII only, so a byte is a character.
  const auto chars = static_cast<std::size_t>(std::max(std::floor(cell_width / 6.6f), 0.0f));
  if (caption.size() > chars) caption.resize(chars);
  return caption;
}

void orvo_knob_row(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                   float knob_size, std::string_view track, const CommandContext& command) {
  const float cell = r.width() / 4.0f;
  // The parameter table must contain "macro1" with the other three macros in the rows right after
  // it, as the loop reaches them by adding i.
  const std::size_t first = *orvo_param_index("macro1");
  // Each knob is centred in a quarter of the width: 400 points give centres at 50, 150, 250 and
  // 350.
  for (std::size_t i = 0; i < 4; ++i)
    orvo_knob(ctx, state, snapshot, r.min.x + (static_cast<float>(i) + 0.5f) * cell, r.min.y + knob_size / 2.0f + 2.0f,
              knob_size, track, command, first + i, orvo_macro_caption(command.params, i, cell), orvo_colour::macro);
}

}  // namespace hm
