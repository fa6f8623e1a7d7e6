/*
 * Draws the capture block: the response picture on the left and a column on the right that depends
 * on the rig. A rig with a report gets the match column, a NAM capture gets its cabinet controls,
 * and otherwise the column explains how to start and offers ready-made rigs. Each column keeps a
 * running y that grows by the height of the text just drawn, so longer text pushes the rest down.
 * Clicks go out as commands, and the picture of the rig in the panel state decides what the next
 * frame shows.
 */
#include <algorithm>
#include <array>
#include <string>

#include "panels/theme/fonts.h"
#include "panels/voltarn/response_picture.h"
#include "panels/voltarn/rig_view.h"
#include "panels/voltarn/voltarn_panel.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

// Replaces the first "{}" and leaves a pattern without one unchanged.
std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

void start_here_column(PanelCtx& ctx, ImDrawList* dl, const Rect& col, std::string_view track,
                       const VoltarnPanelState& state) {
  const float X = col.min.x, x1 = col.max.x, y1 = col.max.y, W = col.width();
  const std::string_view word = rig_word(state.rig_view);
  float y = col.min.y;
  // The 2 points above the text are counted again in the sum, so the 18-point gap starts at the
  // real bottom of the text.
  y += 2 + wrapped_text(dl, {X, y + 2}, W, fill("Play your {} through the tone of a record.", word), 17.0f,
                        vtn_color::text) +
       18;
  struct FlowStep {
    std::string_view number;
    std::string_view title;
    std::string text;
  };
  const std::array<FlowStep, 2> steps{
      FlowStep{"1", "Capture a record's tone in Quorvane",
               fill("Quorvane, the free DAW, learns the {} tone of any song; saved rigs show up here.", word)},
      FlowStep{"2", "Or load a NAM capture",
               "Any .nam amp, pedal or full-rig capture plays here, with the tone knobs around it: \"Load .nam "
               "file\xE2\x80\xA6\" under Load a capture, top right."}};
  for (const FlowStep& s : steps) {
    // The circle spans x from X to X + 16; title and text start at X + 28, which is why the text
    // wraps at W - 28.
    dl->AddCircle({X + 8, y + 9}, 8.0f, im(vtn_alpha(vtn_color::accent, 114)), 32, 1.0f);
    family_text(dl, FontFamily::monospace, {X + 8, y + 9}, kCentre, s.number, 9.5f, vtn_color::accent);
    family_text(dl, FontFamily::proportional, {X + 28, y + 9}, kLeftCentre, s.title, 12.5f, vtn_color::text);
    y += 22;
    y += wrapped_text(dl, {X + 28, y}, W - 28, s.text, 10.5f, vtn_color::secondary) + 14;
  }
  y += 4;
  const float sep = pixel_centre(y);
  dl->AddLine({X, sep}, {x1, sep}, im(vtn_color::rule), 1.0f);
  y += 18;
  caption_label(dl, {X, y + 3}, kLeftCentre, "OR PLAY A STARTING RIG", vtn_color::dim);
  y += 18;
  // Without a list of rigs the column ends at its caption.
  if (!state.rig_rows) return;
  float x = X;
  std::size_t i = 0;
  for (const RigRow& row : *state.rig_rows) {
    // Offers the supplied rigs for the current instrument; the user's own are left out.
    if (row.user || row.instrument != word) continue;
    const std::string label = chip_label(row.name);
    const float width = text_width(FontFamily::proportional, 11.0f, label) + 20;
    // Wraps like text: at x = 250 in a 300-point column starting at 0, a 60-point chip would end
    // at 310, so it opens a new row. Rows are 26 apart, 22 for the chip and 4 between.
    if (x + width > x1) {
      x = X;
      y += 26;
    }
    // Chips that would cross the bottom edge are left out, not cut.
    if (y + 22 > y1) break;
    // Compares full names, since chip labels drop the instrument and two rigs could share one.
    const bool selected = row.name == state.rig_view.name;
    const Response chip = outline_button(dl, {{x, y}, {x + width, y + 22}}, "vtn_start", i, label, selected, true);
    hover_text(chip, row.label);
    // Clicking the chip of the rig already in use does nothing, which avoids loading it again.
    if (chip.clicked && !selected) ctx.run_command_sync("voltarn_load", Json{{"track", track}, {"rig", row.name}});
    x += width + 6;
    ++i;
  }
}

void nam_capture_column(PanelCtx& ctx, ImDrawList* dl, const Rect& col, std::string_view track,
                        VoltarnPanelState& state) {
  const RigView& view = state.rig_view;
  const float X = col.min.x, W = col.width();
  float y = col.min.y + 2;
  y += wrapped_text(dl, {X, y}, W, view.name, 17.0f, vtn_color::text) + 8;
  y += wrapped_text(dl, {X, y}, W, view.capture_summary.value_or(""), 10.5f, vtn_color::secondary) + 10;
  y += wrapped_text(dl, {X, y}, W,
                    "A NAM capture plays in place of Voltarn's amp. Gain drives it harder or softer, Tightness opens a "
                    "low cut ahead of it, and the tone knobs and cabinet sit after it.",
                    10.5f, vtn_color::dim) +
       18;
  caption_label(dl, {X, y + 3}, kLeftCentre, "CABINET AFTER THE CAPTURE", vtn_color::dim);
  y += 16;
  static constexpr std::array<std::string_view, 2> kCells{"Add Voltarn's", "None (in the capture)"};
  const bool switching = state.cab_switching.has_value();
  // While a background switch runs, the strip shows the choice that was asked for, because the
  // view still describes the old rig.
  const bool cabinet_shown = switching ? *state.cab_switching : view.has_cabinet;
  const TabClick cab = tab_strip(dl, {{X, y}, {X + std::min(W, 260.0f), y + 24}}, "vtn_nam_cab", kCells,
                                 cabinet_shown ? 0 : 1, !switching);
  // A capture rig that carries the levels its load matched with and without the cabinet switches
  // in this frame and plays nothing. One saved before it kept them matches its level first (seconds,
  // model_limits.h), so its switch runs in the background while the strip waits.
  if (cab.clicked) {
    // Tab 0 is the one that adds the cabinet, so index 0 maps to true here and in `cabinet_shown`.
    const Json args{{"track", track}, {"cab", cab.index == 0}};
    if (view.has_cab_levels)
      ctx.run_command_sync("voltarn_load", args);
    else if (ctx.run_command_async(kVtnCabJob, "voltarn_load", args))
      state.cab_switching = cab.index == 0;
  }
  y += 30;
  const std::string_view note =
      switching ? "Matching the output level\xE2\x80\xA6"
                : "Amp-only and preamp captures want a cabinet; full-rig captures already have one.";
  y += wrapped_text(dl, {X, y}, W, note, 10.0f, vtn_color::dim) + 18;
  const Response again =
      outline_button(dl, {{X, y}, {X + 130, y + 22}}, "vtn_nam_again", "Load another .nam\xE2\x80\xA6", false, true);
  if (again.clicked) pick_nam_file(ctx, state, rig_word(view));
}

}  // namespace

// Strips the instrument from the end of a name, repeatedly and in this order: "Warm bass guitar"
// becomes "Warm bass" and then "Warm". With the words reversed, "Warm guitar bass" stops at "Warm
// guitar", since the guitar pass is already over. The match is case-sensitive.
std::string chip_label(std::string_view name) {
  std::string out(name);
  for (std::string_view tail : {std::string_view(" guitar"), std::string_view(" bass")})
    while (out.size() >= tail.size() && std::string_view(out).substr(out.size() - tail.size()) == tail)
      out.resize(out.size() - tail.size());
  return out;
}

void draw_capture_column(PanelCtx& ctx, ImDrawList* dl, const Rect& block, std::string_view track,
                         VoltarnPanelState& state) {
  const RigView& view = state.rig_view;
  const float x0 = block.min.x, y0 = block.min.y, x1 = block.max.x, y1 = block.max.y;
  // Tests report before capture, as the choice of column below does; both must keep the same order
  // or the heading would name another column.
  const char* heading = view.report ? "MATCH" : (view.capture_summary ? "NAM CAPTURE" : "START HERE");
  caption_label(dl, {x0, y0 + 6}, kLeftCentre, heading, vtn_color::dim);
  // A third of the width within bounds: 1000 points give 340, 800 give 290 and 1200 give 380.
  const float c = std::clamp(0.34f * (x1 - x0), 290.0f, 380.0f);
  const Rect picture{{x0, y0 + 22}, {x1 - c - 40, y1}};
  // The column and its 40-point gap take at least 330 points, so a narrower block has no room for
  // the picture and shows the column alone.
  if (picture.width() > 0 && picture.height() > 0) draw_response_picture(dl, picture, view, true);
  const Rect col{{x1 - c, y0 + 22}, {x1, y1}};
  // Has to return before the clip is pushed, or the push would be left without its pop.
  if (!(col.height() > 0)) return;
  // The columns do not check all their text against the bottom edge, so the clip cuts what runs
  // over. Passing true keeps it within the clip already in force.
  ImGui::PushClipRect(col.min, col.max, true);
  if (view.report)
    draw_match_column(dl, col, view);
  else if (view.capture_summary)
    nam_capture_column(ctx, dl, col, track, state);
  else
    start_here_column(ctx, dl, col, track, state);
  ImGui::PopClipRect();
}

}  // namespace hm
