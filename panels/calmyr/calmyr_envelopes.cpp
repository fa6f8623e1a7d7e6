/*
 * Draws the filter and amp envelopes as two stacked graphs with draggable handles, a column of
 * values and a loop lamp. For each row the parameter values become stage widths in envelope_spans,
 * then points in envelope_curve, and the handles are laid over the same scale. Drags and double
 * clicks go out through the panel context as parameter changes. Nothing is stored here between
 * calls, so the picture follows the parameter values read each time.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "engine/util/number_text.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

constexpr double kTimeRange = 10000.0;

struct EnvelopeRow {
  std::string_view prefix, title;
  Rgba colour;
  CalmyrReadout level;
};
// Top to bottom as drawn. calmyr_envelopes_section divides its height by two, so another row needs
// a change there as well.
constexpr std::array<EnvelopeRow, 2> kRows = {{{"fenv", "FILTER", calmyr_color::orange, kReadFilterEnv},
                                               {"aenv", "AMP", calmyr_color::amber, kReadAmpEnv}}};

// Builds names such as "fenv_attack_ms" from "fenv" and "attack_ms".
std::string param(std::string_view prefix, std::string_view suffix) {
  return std::string(prefix) + "_" + std::string(suffix);
}

double stage(double ms) { return std::cbrt(std::fmax(ms, 0.0) / kTimeRange); }

void envelope_row(PanelCtx& ctx, ImDrawList* ui, const Rect& in, float top, float r, const EnvelopeRow& row,
                  const CommandContext& cmd, const TapSet* taps) {
  const float x0 = in.min.x, x1 = in.max.x;
  // The 70 units left free on the right hold the value texts and the loop lamp.
  const Rect box{{x0, top}, {x1 - 70.0f, top + r}};
  ui->AddRectFilled(box.min, box.max, im(calmyr_color::well), 5.0f);
  const float left = x0 + 8.0f, W = box.width() - 16.0f, base = top + r - 8.0f, H = base - (top + 16.0f);
  const std::array<std::string, 3> times = {param(row.prefix, "attack_ms"), param(row.prefix, "decay_ms"),
                                            param(row.prefix, "release_ms")};
  const std::string sustain_name = param(row.prefix, "sustain");
  const double A = ctx.param_value(times[0]), D = ctx.param_value(times[1]), R = ctx.param_value(times[2]);
  const double S = ctx.param_value(sustain_name);
  const EnvelopeSpans spans = envelope_spans(A, D, R);
  const auto pts = envelope_curve(spans, S, left, W, base, H);
  const float level = taps ? taps->value(row.level) : 0.0f;
  // X and Y must keep the same mapping as envelope_curve, or the handles would leave the line.
  const auto X = [&](double u) { return left + static_cast<float>(u / spans.total) * W; };
  const auto Y = [&](double l) { return base - static_cast<float>(l) * H; };

  const Rgba upper = calmyr_alpha(row.colour, envelope_fill_opacity(level));
  fill_to_base(ui, pts, base, [upper](std::size_t) { return upper; }, calmyr_alpha(row.colour, 5));
  ui->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(row.colour), 0, 1.8f);
  if (level > 0.001f) ui->AddLine({x0 + 2.0f, Y(level)}, {x0 + 6.0f, Y(level)}, im(row.colour), 3.0f);
  spaced_label(ui, {left, top + 9.0f}, kLeftCentre, row.title, calmyr_color::dim);

  // Attack peak, end of decay at the sustain level, and end of release. The last one sits at the
  // right edge whatever the times are, since X(total) is left + W; a longer release squeezes the
  // other stages instead.
  const std::array<ImVec2, 3> handles = {ImVec2{X(spans.attack), Y(1.0)},
                                         ImVec2{X(spans.attack + spans.decay), Y(S)}, ImVec2{X(spans.total), Y(0.0)}};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const ImVec2 h = handles[i];
    // The grab area is 18 units square, larger than the drawn circle; prefix and index together
    // keep the ids of both rows apart.
    const Response resp = interact({h.x - 9.0f, h.y - 9.0f}, {h.x + 9.0f, h.y + 9.0f},
                                   widget_id("gd_envh", row.prefix, std::to_string(i)));
    const ParamSpec* time_row = ctx.spec(times[i]);
    if (!time_row) continue;
    const double total = spans.total;
    // The drag gets the total and width that X uses, so it can work in the scale of the graph.
    const double shown = calmyr_knob_drag(ctx, resp, times[i], [time_row, total, W](double v, float dx, float, bool fine) {
      return calmyr_law::time_x(*time_row, v, dx, fine, total, W);
    });
    // The middle handle serves two parameters from one response: sideways for decay, up and down
    // for sustain.
    if (i == 1)
      calmyr_knob_drag(ctx, resp, sustain_name, [H](double v, float, float dy, bool fine) {
        return calmyr_law::unit_y(v, dy, fine, H);
      });
    if (resp.double_clicked) calmyr_send_param(ctx, times[i], time_row->default_value);
    const bool hot = resp.hot();
    const float radius = hot ? 6.5f : 4.5f;
    ui->AddCircleFilled(h, radius, im(hot ? calmyr_color::white : row.colour));
    ui->AddCircle(h, radius, im(calmyr_color::edge), 0, 1.0f);
    // The label is held at least 8 units below the box top: the attack handle is at top + 16, so
    // 12 above it would be top + 4, and top + 8 is used.
    if (hot)
      family_text(ui, FontFamily::monospace, {h.x, std::fmax(h.y - 12.0f, top + 8.0f)}, kCentre,
                  calmyr_value_text(*time_row, shown), 9.5f, calmyr_color::bright);
  }
  ui->AddRect({box.min.x + 0.5f, box.min.y + 0.5f}, {box.max.x - 0.5f, box.max.y - 0.5f}, im(calmyr_color::outline),
              5.0f, 0, 1.0f);

  // The attack's spec formats all three times; without it they appear as whole numbers.
  const ParamSpec* ms_row = ctx.spec(times[0]);
  const auto ms_text = [&](double v) { return ms_row ? calmyr_value_text(*ms_row, v) : format_fixed(v, 0); };
  const std::array<std::string, 4> lines = {"A " + ms_text(A), "D " + ms_text(D), "S " + format_fixed(100.0 * S, 0) + "%",
                                            "R " + ms_text(R)};
  for (std::size_t k = 0; k < lines.size(); ++k)
    family_text(ui, FontFamily::monospace, {x1 - 64.0f, top + 8.0f + 13.0f * static_cast<float>(k)}, kLeftCentre,
                lines[k], 9.5f, calmyr_color::dim);
  // The lamp ends 78 below the row's top, so it is left out when the row is 80 or less in height.
  if (top + 80.0f < top + r)
    calmyr_param_lamp(ctx, ui, {{x1 - 64.0f, top + 60.0f}, {x1, top + 78.0f}}, cmd, param(row.prefix, "loop"), "LOOP",
                      row.colour);
}

}  // namespace

EnvelopeSpans envelope_spans(double attack_ms, double decay_ms, double release_ms) {
  EnvelopeSpans s{stage(attack_ms), stage(decay_ms), stage(release_ms), 0.0};
  // The sustain has no time of its own and gets the fixed plateau width.
  s.total = s.attack + s.decay + kEnvelopePlateau + s.release;
  return s;
}

std::array<ImVec2, kEnvelopeCurvePoints> envelope_curve(const EnvelopeSpans& sp, double S, float left, float width,
                                                        float base, float height) {
  const auto at = [&](double u, double l) {
    return ImVec2{left + static_cast<float>(u / sp.total) * width, base - static_cast<float>(l) * height};
  };
  // The steps below write 1 + 16 + 20 + 1 + 20 = 58 points, and kEnvelopeCurvePoints has to agree
  // with that sum.
  std::array<ImVec2, kEnvelopeCurvePoints> out{};
  std::size_t n = 0;
  out[n++] = at(0.0, 0.0);
  for (int i = 1; i <= 16; ++i) {
    const double s = i / 16.0;
    // A curve that rises fast and then flattens: halfway it is at about 0.68, and at s = 1 it is
    // 1.3 * 0.769, just about 1, with fmin as the cap.
    out[n++] = at(s * sp.attack, std::fmin(1.0, 1.3 * (1.0 - std::exp(-1.466 * s))));
  }
  for (int i = 1; i <= 20; ++i) {
    const double s = i / 20.0;
    // exp(-4.6) is about 0.01, so the decay ends a hundredth of its drop above S: for S = 0.5 at
    // about 0.505. The plateau point then lies on S exactly.
    out[n++] = at(sp.attack + s * sp.decay, S + (1.0 - S) * std::exp(-4.6 * s));
  }
  const double plateau_end = sp.attack + sp.decay + kEnvelopePlateau;
  out[n++] = at(plateau_end, S);
  for (int i = 1; i <= 20; ++i) {
    const double s = i / 20.0;
    out[n++] = at(plateau_end + s * sp.release, S * std::exp(-4.6 * s));
  }
  return out;
}

int envelope_fill_opacity(float level) {
  // A silent row still has a faint fill, 0.22 of full opacity; level 1 gives 0.52.
  return saturating_cast<int>(255.0f * clamp_to(nan_max(0.3f * level + 0.22f, 0.0f), 0.0f, 1.0f));
}

void calmyr_envelopes_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                              const TapSet* taps) {
  const Rect in = calmyr_section_card(ui, rect, "ENVELOPES", calmyr_color::amber);
  // Two rows with a gap of 8: an inner height of 208 gives r = 100, and the second row starts 108
  // below the first.
  const float r = (in.height() - 8.0f) / 2.0f;
  for (std::size_t i = 0; i < kRows.size(); ++i)
    envelope_row(ctx, ui, in, in.min.y + static_cast<float>(i) * (r + 8.0f), r, kRows[i], cmd, taps);
}

}  // namespace hm
