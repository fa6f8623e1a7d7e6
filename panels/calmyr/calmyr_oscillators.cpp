/*
 * Draws the oscillator page as three rows of equal height, one per oscillator, inside a section
 * card. A row reads its parameters by name, draws the waveform in a box on the left and places the
 * octave buttons, knobs and lamps to the right of it. Clicks on the box step the wave parameter
 * here, while the other controls are handed a parameter name to work on. Nothing is kept between
 * frames, and the taps, which may be null, only drive the live display.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/fx/eq/eq_view.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

constexpr std::array<std::string_view, 7> kWaveNames = {"triangle",   "sharktooth",   "saw",     "square",
                                                        "wide pulse", "narrow pulse", "variable"};
constexpr std::array<std::string_view, 5> kFootage = {"32'", "16'", "8'", "4'", "2'"};
// The width right of the wave box is divided by this to get one knob cell. Oscillator 1 fills
// three cells with knobs; the 0.9 of a cell left over for the other two holds their lamps. With
// 390 to share, oscillator 2 gets cells of 100 and about 90 for SYNC.
constexpr std::array<float, 3> kKnobDivisor = {3.0f, 3.9f, 2.9f};

std::string osc_name(int n, std::string_view rest) { return "osc" + std::to_string(n) + "_" + std::string(rest); }

}  // namespace

void calmyr_oscillators_page(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                             const TapSet* taps, bool awake) {
  const Rect c = calmyr_section_card(ui, rect, "OSCILLATORS", calmyr_color::osc[0]);
  const float rh = c.height() / 3.0f;
  const bool held = taps && taps->value(kReadHeld) > 0.5f;
  for (int n = 1; n <= 3; ++n) {
    const Rgba colour = calmyr_color::osc[static_cast<std::size_t>(n - 1)];
    const std::string mix_name = "mix_osc" + std::to_string(n);
    const std::string wave_name = osc_name(n, "wave");
    const bool audible = ctx.param_value(mix_name) > 0.0;
    const float v = c.min.y + static_cast<float>(n - 1) * rh, s = v + rh - 6.0f;
    const float bx = c.min.x + std::min(0.34f * c.width(), 1.6f * (rh - 6.0f));
    const float mid = (v + s) * 0.5f;
    const Rect box{{c.min.x, v}, {bx, s}};
    ui->AddRectFilled(box.min, box.max, im(calmyr_color::well), 5.0f);
    ui->AddLine({c.min.x + 4.0f, mid}, {bx - 4.0f, mid}, im(rgb(0x1D1714)), 1.0f);

    const double wave = ctx.param_value(wave_name);
    const bool lit = awake && held && audible;
    draw_wave_picture(ui, {{c.min.x + 6.0f, v + 4.0f}, {bx - 6.0f, s - 4.0f}},
                      calmyr_wave_mix(wave, ctx.param_value(osc_name(n, "shape"))),
                      audible ? colour : lerp_color(colour, rgb(0x0F0C0B), 0.6f), lit);
    spaced_label(ui, {c.min.x + 6.0f, v + 9.0f}, kLeftCentre, std::to_string(n),
                 lerp_color(colour, calmyr_color::bright, 0.3f));
    if (lit && n < 3) {
      // The tap gives a note number in which 69 is 440 Hz, so 57 becomes 440 * 2^-1 = 220 Hz
      // before it is turned into a note label.
      const float p = taps->value(n == 1 ? kReadPitch1 : kReadPitch2);
      family_text(ui, FontFamily::monospace, {bx - 5.0f, s - 8.0f}, kRightCentre,
                  hz_to_note_label(440.0 * std::pow(2.0, (p - 69.0) / 12.0)), 9.0f, calmyr_color::dim);
    }
    ui->AddRect({box.min.x + 0.5f, box.min.y + 0.5f}, {box.max.x - 0.5f, box.max.y - 0.5f}, im(calmyr_color::outline),
                5.0f, 0, 1.0f);

    const Response click = interact(box.min, box.max, widget_id("gd_wave", kCalmyrScope, std::to_string(n - 1)));
    // Floored at zero because w indexes kWaveNames below, where only the upper end is tested.
    const int w = round_to<int>(nan_max(wave, 0.0));
    // Oscillator 3 stops before "variable", the last name, and accordingly gets no SHAPE knob.
    const int m = n < 3 ? 7 : 6;
    if (click.clicked) calmyr_send_param(ctx, wave_name, (w + 1) % m);
    // Adding m before the remainder keeps the left side from going negative: from wave 0 with m =
    // 7, (0 + 7 - 1) % 7 lands on 6.
    if (click.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) calmyr_send_param(ctx, wave_name, (w + m - 1) % m);
    const std::string name = w < m ? std::string(kWaveNames[static_cast<std::size_t>(w)]) : std::string();
    hover_text(click, name + ": click for the next wave, right-click for the previous");

    const float rx = bx + 10.0f;
    calmyr_param_segments(ctx, ui, {{rx, v}, {c.max.x, v + 19.0f}}, cmd, osc_name(n, "octave"), kFootage, colour);
    const float cw = (c.max.x - rx) / kKnobDivisor[static_cast<std::size_t>(n - 1)];
    const float room = s - (v + 19.0f);
    // A row 100 high leaves room = 75, which gives a knob of 39; the limits take over in very low
    // or very tall rows.
    const float d = clamp_to(0.52f * room, 26.0f, 40.0f);
    const float ky = v + 19.0f + 0.42f * room;
    calmyr_knob(ctx, ui, rx + 0.5f * cw, ky, d, cmd, osc_name(n, "semi"), "SEMI", colour);
    calmyr_knob(ctx, ui, rx + 1.5f * cw, ky, d, cmd, osc_name(n, "fine"), "FINE", colour);
    if (n < 3) calmyr_knob(ctx, ui, rx + 2.5f * cw, ky, d, cmd, osc_name(n, "shape"), "SHAPE", colour);
    if (n == 2)
      calmyr_param_lamp(ctx, ui, {{rx + 3.0f * cw + 2.0f, ky - 10.0f}, {c.max.x, ky + 10.0f}}, cmd, "osc2_sync", "SYNC",
                        colour);
    if (n == 3) {
      calmyr_param_lamp(ctx, ui, {{rx + 2.0f * cw + 2.0f, ky - 22.0f}, {c.max.x, ky - 2.0f}}, cmd, "osc3_lfo", "LO",
                        colour);
      calmyr_param_lamp(ctx, ui, {{rx + 2.0f * cw + 2.0f, ky + 2.0f}, {c.max.x, ky + 22.0f}}, cmd, "osc3_keytrack",
                        "KBD", colour);
    }
  }
}

}  // namespace hm
