/*
 * Draws the pad's four EQ bands as one response curve and lets a handle per band change frequency
 * and gain together. The bands' sections are built from the values passed in, summed into the
 * curve and painted first, with the handles on top. A handle's two values travel through the drag
 * as a single number and are split again for drawing and sending. During a drag the handle follows
 * the drag's own value, while the curve keeps to the values it was given.
 */
#include "panels/druvon/pad_eq_graph.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/dsp/druvon/rows.h"
#include "engine/dsp/filters/biquad.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/pad_controls.h"
#include "panels/druvon/pad_curves.h"
#include "panels/druvon/pad_grid.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// Used for a band without a Q row.
constexpr float kShelfQ = 0.7f;

// The band's section as the pad plays it; a flat band is left as a pass-through.
BiquadCoeffs band_section(const PadEqBand& band, const PadValues& v) {
  const double gain = v[band.gain_row];
  // Written as a negated comparison so that a gain that is not a number also takes this way out
  // and never reaches the filter design.
  if (!(std::fabs(gain) > 0.005)) return {};
  const float q = band.q_row ? static_cast<float>(v[*band.q_row]) : kShelfQ;
  return biquad_design(static_cast<BiquadKind>(band.kind), 48000.0f, static_cast<float>(v[band.freq_row]), q,
                       static_cast<float>(gain));
}

}  // namespace

void draw_pad_eq_graph(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& plot,
                       std::string_view track, std::uint8_t note, const PadValues& values) {
  const Rgba curve_colour = st.view_state.raw ? druvon_color::grey : druvon_color::accent;
  const FreqAxis axis = pad_eq_axis(plot);
  const float ym = plot.centre().y;
  dl->AddRectFilled(plot.min, plot.max, im(druvon_color::well), 4.0f);
  axis.draw_grid(dl);
  dl->AddLine({plot.min.x, ym}, {plot.max.x, ym}, im(rgb(0x3A3E45)), 1.0f);

  std::array<BiquadCoeffs, 4> sections;
  for (std::size_t b = 0; b < sections.size(); ++b) sections[b] = band_section(pad_eq_bands()[b], values);
  // One segment per 2 px: a plot 400 px wide gives 200 segments and 201 points. Narrow plots still
  // get 16.
  const auto n = static_cast<std::size_t>(std::fmax(std::floor(plot.width() / 2.0f), 16.0f));
  const std::vector<ImVec2> curve = eq_response_points(plot, axis, sections, n);
  fill_under_curve(dl, curve, ym, faded_colour(curve_colour, 0x3F), faded_colour(curve_colour, 0x05));
  dl->AddPolyline(curve.data(), static_cast<int>(curve.size()), im(curve_colour), ImDrawFlags_None, 1.6f);

  const std::string note_key = std::to_string(note);
  for (std::size_t b = 0; b < pad_eq_bands().size(); ++b) {
    const PadEqBand& band = pad_eq_bands()[b];
    // Packed as 1000 times the frequency plus the gain shifted by 50: 1000 Hz at +3 dB becomes
    // 1000053. The shift keeps the gain part positive within the plot's ±18 dB, so it can't borrow
    // from the frequency.
    const double v = eq_handle_value(values[band.freq_row], values[band.gain_row]);
    const ImVec2 at{axis.x_of(eq_handle_freq(v)), pad_eq_gain_y(plot, eq_handle_gain(v))};
    // The 16 px hit area sits at the stored value, not at the place the drag has reached.
    const Response resp = interact({at.x - 8.0f, at.y - 8.0f}, {at.x + 8.0f, at.y + 8.0f},
                                   widget_id("dru_eqh", "druvon", note_key + "/" + std::to_string(b)));
    const DragOutcome outcome = DragState::step(resp, v, [&](double start, float dx, float dy, bool fine) {
      return eq_handle_drag(plot, band, start, dx, dy, fine);
    });
    const std::string freq_name(PadParamTable[band.freq_row].name), gain_name(PadParamTable[band.gain_row].name);
    // A finished drag takes precedence over a value sent on the way. Both parameters go in one
    // command, so the frequency doesn't change without its gain.
    if (const auto sent = outcome.commit ? outcome.commit : outcome.send)
      send_pad_set(ctx, track, note,
                   Json{{freq_name, eq_handle_freq(*sent)}, {gain_name, eq_handle_sent_gain(*sent)}}, outcome.serial);
    if (resp.double_clicked) {
      // The base values come without the pad's own changes, so a double-click returns to the mix's
      // setting rather than to a flat band.
      const PadValues base = kit_pad_values(st, note);
      send_pad_set(ctx, track, note, Json{{freq_name, base[band.freq_row]}, {gain_name, base[band.gain_row]}});
    }

    const bool hot = resp.hot();
    const double fd = eq_handle_freq(outcome.shown), gd = eq_handle_gain(outcome.shown);
    const ImVec2 c{axis.x_of(fd), pad_eq_gain_y(plot, gd)};
    const float radius = hot ? 5.5f : 4.5f;
    // A gain that would round to 0.0 at the 0.1 dB step leaves the handle dark, which marks the
    // band as flat.
    dl->AddCircleFilled(c, radius, im(std::fabs(gd) > 0.05 ? curve_colour : rgb(0x212429)), 16);
    dl->AddCircle(c, radius, im(hot ? palette::white : rgb(0x0A0B0C)), 16, 1.0f);
    if (hot)
      family_text(dl, FontFamily::monospace, {c.x, c.y - 12.0f}, {Align::Centre, Align::Max},
                  format_hz(fd) + " " + signed_db_text(gd), 9.0f, druvon_color::text);
    hover_text(resp, std::string(band.name) + ": drag to move, Shift for fine, double-click for the mix's setting");
  }

  // The frame comes last, so it covers the ends of the curve and fill at the plot's edge.
  dl->AddRect(plot.min, plot.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  const Rect out = plot.expand(1.0f);
  dl->AddRect(out.min, out.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

}  // namespace hm
