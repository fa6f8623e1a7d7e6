/*
 * Draws the kit's bus controls in three rows parted by lines: main knobs with a gain reduction
 * bar, tone knobs beside the round robin picker, and playing feel. Heights are fixed offsets from
 * the box's top, while horizontal places scale with its inner width D. The first two rows go
 * through kit_param_knob with the command context, the last through param_knob; the picker reads
 * and writes "rr_mode" itself.
 */
#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/kit_knob.h"
#include "panels/kit/meters.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {

void draw_kit_bus_strip(PanelCtx& ctx, ImDrawList* dl, const Rect& box, const DruvonPanelState& st,
                        const CommandContext& cmd) {
  const float X = box.min.x, Y = box.min.y, L = X + 8.0f, R = box.max.x - 8.0f, D = R - L;
  const bool raw = st.view_state.raw;
  // In Raw the bus is bypassed but for its level.
  const Rgba bus = raw ? druvon_color::grey : druvon_color::accent;

  dl->AddRectFilled(box.min, box.max, im(druvon_color::card), 3.0f);
  dl->AddRect(box.min, box.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
  paint_text_aligned(dl, {X + 10.0f, Y + 12.5f}, kLeftCentre,
                     raw ? "KIT BUS  \xC2\xB7  BYPASSED IN RAW (LEVEL STAYS)" : "KIT BUS", druvon_color::grey);

  // `name` is the parameter the knob is bound to, `caption` the label under which it shows, and
  // `text` turns its value into words.
  struct Knob {
    std::string_view name, caption;
    std::string (*text)(double);
  };
  static constexpr Knob row1[] = {{"level_db", "LEVEL", signed_db_text},
                                  {"glue", "GLUE", percent_or_off_text},
                                  {"parallel", "PARALLEL", percent_or_off_text},
                                  {"bus_drive", "CLIP", percent_or_off_text},
                                  {"room", "ROOM", percent_or_off_text},
                                  {"room_size", "SIZE", percent_text},
                                  {"room_decay_s", "TAIL", seconds_text}};
  for (std::size_t i = 0; i < std::size(row1); ++i) {
    // 24 px at the right stay free for the gain reduction bar. With D at 724 each knob gets 100
    // px, centred at 50, 150 and so on to 650.
    const float x = L + (D - 24.0f) / 7.0f * (static_cast<float>(i) + 0.5f);
    // The level keeps its accent colour in Raw, being the one bus control that still works there.
    kit_param_knob(ctx, dl, st, x, Y + 41.0f, 30.0f, cmd, row1[i].name, row1[i].caption,
                   i == 0 ? druvon_color::accent : bus, row1[i].text);
  }

  draw_level_bar(dl, {{R - 10.0f, Y + 26.0f}, {R - 2.0f, Y + 64.0f}}, st.gain_reduction_db, 12.0f, rgb(0xE06A4A));
  spaced_label(dl, {R - 6.0f, Y + 73.0f}, kCentre, "GR", druvon_color::grey);

  dl->AddLine({L, Y + 90.0f}, {R, Y + 90.0f}, im(druvon_color::outline), 1.0f);

  static constexpr Knob row2[] = {{"bus_low_db", "LOW 90", signed_db_text},
                                  {"bus_mid_db", "MID 450", signed_db_text},
                                  {"bus_presence_db", "PRES 3.5K", signed_db_text},
                                  {"bus_air_db", "AIR 10K", signed_db_text}};
  // The four knobs share the left 60 % of the width, 15 % each; the picker starts 10 px after
  // that.
  for (std::size_t i = 0; i < std::size(row2); ++i)
    kit_param_knob(ctx, dl, st, L + 0.15f * D * (static_cast<float>(i) + 0.5f), Y + 111.0f, 26.0f, cmd, row2[i].name,
                   row2[i].caption, bus, row2[i].text);

  const float rx = L + 0.6f * D + 10.0f;
  spaced_label(dl, {rx, Y + 100.0f}, kLeftCentre, "ROUND ROBINS", druvon_color::grey);
  static constexpr std::string_view modes[] = {"Cycle", "Random"};
  const double mode = ctx.param_value("rr_mode");
  // fmax turns a NaN or negative value into 0 before rounding, as a negative number would become a
  // huge index in the cast. 0.6 rounds to 1, "Random".
  const auto selected = static_cast<std::size_t>(std::clamp(round_to<long long>(std::fmax(mode, 0.0)), 0LL, 1000LL));
  if (const auto picked = segment_picker({{rx, Y + 110.0f}, {std::max(rx, R), Y + 132.0f}},
                                         widget_id("dru_rr", "druvon", ""), modes, selected, druvon_color::accent))
    ctx.set_param_value("rr_mode", static_cast<double>(*picked));

  dl->AddLine({L, Y + 156.0f}, {R, Y + 156.0f}, im(druvon_color::outline), 1.0f);

  static constexpr Knob row3[] = {{"humanize_ms", "LOOSEN", loosen_text},
                                  {"humanize_vel", "VARY VEL", vary_vel_text},
                                  {"layer_xfade", "X-FADE", xfade_text},
                                  {"polyphony", "VOICES", voices_text}};
  // This row spans the full width in quarters and keeps one colour, in Raw or not.
  for (std::size_t i = 0; i < std::size(row3); ++i)
    param_knob(ctx, L + D / 4.0f * (static_cast<float>(i) + 0.5f), Y + 177.0f, 24.0f, row3[i].name, row3[i].caption,
               druvon_color::dim, row3[i].text);
}

}  // namespace hm
