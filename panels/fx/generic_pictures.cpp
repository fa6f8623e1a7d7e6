/*
 * Turns parameter and meter values into explanatory pictures inside a display well, one per rack
 * effect. The public picture functions at the end shrink the well to a plot area and hand both
 * rectangles to a drawing routine in the anonymous namespace: curves are scaled to the plot area,
 * legends are placed from the well's corner. The maths behind the curves sits in free functions
 * that take plain numbers and touch neither draw list nor meters. Drawing order sets the layering,
 * with guides first and live readouts over the curves. No state is kept between calls, so a
 * picture follows from its arguments.
 */
#include "panels/fx/generic_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "panels/fx/color/distortion_preview.h"
#include "panels/kit/filter_curve.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/palette.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kLegend = rgb(0x6E757F);
constexpr Rgba kGrid = rgb(0x1A1C20);

// Beats per cycle of rate indexes 1..15.
constexpr double kRateBeats[15] = {16, 8, 4, 2, 4.0 / 3.0, 1.5, 1, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25,
                                   1.0 / 6.0, 0.125};

// Gater patterns, step 0 first.
constexpr std::string_view kGaterPatterns[8] = {"1010101010101010", "1111111111111111", "0011001100110011",
                                                "1011101110111011", "1001001010010010", "1101011011010110",
                                                "1011010110100111", "1110110111101010"};

// Rounds down rather than towards zero, so a negative position still lands in 0..1: -0.25 gives
// 0.75.
double frac(double x) { return x - std::floor(x); }

// Placed from the well, not the plot area: 10 px down lies inside the 22 px top margin, clear of
// the curves.
void legend(ImDrawList* dl, const Rect& well, std::string_view text) {
  spaced_label(dl, {well.min.x + 8.0f, well.min.y + 10.0f}, kLeftCentre, text, kLegend);
}

// A line needs two points, so shorter lists draw nothing and callers need no check of their own.
void stroke(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float thickness) {
  if (pts.size() >= 2) dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, thickness);
}

// Three columns share one gain curve and differ in their meters. While live, meters 0..2 are read
// as the band levels in dB and 3..5 as the band gains, so the span must hold at least six values.
void draw_ott(ImDrawList* dl, const PictureInputs& in, const Rect& well, const Rect& p) {
  static constexpr Rgba kBand[3] = {rgb(0xD46A6A), rgb(0xE3A545), rgb(0x4FB3C8)};
  static constexpr std::string_view kName[3] = {"LOW", "MID", "HIGH"};
  const double amount = in.value("amount");
  const float cw = p.width() / 3.0f, m = p.centre().y, half = p.height() / 2.0f;
  for (int k = 0; k < 3; ++k) {
    const float x0 = p.min.x + static_cast<float>(k) * cw, x1 = x0 + cw - 12.0f;
    dl->AddLine({x0, m}, {x1, m}, im(rgb(0x3A3E45)), 1.0f);
    std::vector<ImVec2> curve;
    for (int i = 0; i <= 80; ++i) {
      // 81 points, 1 dB apart, from -80 to 0 dB. The vertical scale puts 18 dB, the cap of the
      // upward gain, at half the plot height, with 0 dB on the centre line.
      const double level = -80.0 + i;
      const float g = static_cast<float>(ott_gain_db(amount, level));
      curve.push_back({x0 + (x1 - x0) * static_cast<float>(level + 80.0) / 80.0f, m - (g / 18.0f) * half});
    }
    stroke(dl, curve, with_alpha(kBand[k], 178.0f / 255.0f), 1.5f);
    if (in.live) {
      const float level = static_cast<float>(std::clamp(in.meters[k], -80.0, 0.0));
      const float gain = static_cast<float>(in.meters[3 + k]);
      const float cx = x0 + (x1 - x0) * (level + 80.0f) / 80.0f;
      // The bar runs from the centre line to the measured gain, up for a boost and down for a cut.
      // Min and max below keep the rectangle's corners ordered in both cases.
      const float top = m - (gain / 18.0f) * half;
      dl->AddRectFilled({cx - 5.0f, std::min(m, top)}, {cx + 5.0f, std::max(m, top)},
                        im(gain >= 0.0f ? rgb(0x58B98A) : rgb(0xE06A4A)), 2.0f);
      const std::string number = format_fixed(gain, 1);
      const std::string text = number.starts_with('-') ? number : "+" + number;
      family_text(dl, FontFamily::monospace, {x1, p.min.y + 6.0f}, kRightCentre, text + " dB", 10.0f,
                  rgb(0xD9DCE1));
    }
    spaced_label(dl, {x0, p.min.y + 6.0f}, kLeftCentre, kName[k], kBand[k]);
  }
  legend(dl, well, "GAIN AGAINST LEVEL PER BAND  \xC2\xB7  UP LIFTS QUIET DETAIL, DOWN SQUEEZES PEAKS");
}

// Pump and gater share this drawing because their level functions have the same signature. The
// flag selects the function and the name of the parameter that becomes its first argument.
void draw_level_picture(ImDrawList* dl, bool gater, const PictureInputs& in, const Rect& well, const Rect& p,
                        Rgba accent) {
  // The value is rounded first, so 1.6 selects shape 2 instead of being cut to 1.
  const int shape = saturating_cast<int>(round_half_away(in.value(gater ? "pattern" : "shape")));
  const auto curve = rack_level_curve(gater ? gater_level : pump_level, in.value("depth"), shape,
                                      round_half_away(in.value("rate")), p);
  // Five lines split the bar into its four beats.
  for (int i = 0; i <= 4; ++i) {
    const float x = p.min.x + static_cast<float>(i) * p.width() / 4.0f;
    dl->AddLine({x, well.min.y}, {x, well.max.y}, im(rgb(0x25282D)), 1.0f);
  }
  // While the pump follows a key, the drawn cycle is not what moves the level, so curve and fill
  // are dimmed and the legend changes. has_meters is tested before meter 1 is read.
  const bool keyed = !gater && in.has_meters && in.live && in.meters[1] > 0.5;
  fill_under_curve(dl, curve, p.max.y, with_alpha(accent, (keyed ? 20.0f : 71.0f) / 255.0f),
                   with_alpha(accent, 7.0f / 255.0f));
  stroke(dl, curve, keyed ? with_alpha(accent, 89.0f / 255.0f) : accent, 2.0f);
  if (in.live) {
    // The bar line uses the fraction of the song position: at 5.25 bars it stands a quarter of the
    // way across. The dot's height comes from the meter, so it can leave the curve.
    const float x = p.min.x + static_cast<float>(frac(in.play_bars)) * p.width();
    dl->AddLine({x, well.min.y}, {x, well.max.y}, im(with_alpha(palette::white, 0.5f)), 1.0f);
    const float level = static_cast<float>(std::clamp(in.meters[0], 0.0, 1.0));
    dl->AddCircleFilled({x, p.max.y - p.height() * level}, 4.0f, im(palette::white));
  }
  legend(dl, well, keyed ? "LEVEL  \xC2\xB7  FOLLOWING THE SIDECHAIN KEY" : "LEVEL OVER ONE BAR");
}

void draw_shifter(ImDrawList* dl, const PictureInputs& in, const Rect& well, const Rect& p, Rgba accent) {
  const double shift = in.value("shift_hz");
  const bool ring = in.value("mode") > 0.5;
  // Maps 0..2400 Hz linearly onto the plot. This range matches the limits in shifted_partials, so
  // the clamp doesn't pile moved partials up at the edges.
  auto x_of = [&](double f) { return p.min.x + static_cast<float>(std::clamp(f / 2400.0, 0.0, 1.0)) * p.width(); };
  for (int f = 0; f <= 2400; f += 400) {
    const float x = x_of(f);
    dl->AddLine({x, well.min.y}, {x, well.max.y}, im(kGrid), 1.0f);
    family_text(dl, FontFamily::monospace, {x + 3.0f, well.max.y - 8.0f}, kLeftCentre, format_hz(f), 9.0f, kLegend);
  }
  for (int j = 1; j <= 10; ++j) {
    const double f = 200.0 * j;
    // Ten harmonics of 200 Hz stand in for the input, with heights falling as 1/sqrt(j): the first
    // takes 0.8 of the plot height, the fourth 0.4. Moved partials keep the height of their
    // source.
    const float top = p.max.y - 0.8f * p.height() / std::sqrt(static_cast<float>(j));
    dl->AddLine({x_of(f), p.max.y}, {x_of(f), top}, im(with_alpha(rgb(0x707885), 153.0f / 255.0f)), 2.0f);
    for (double moved : shifted_partials(f, shift, ring)) {
      dl->AddLine({x_of(moved), p.max.y}, {x_of(moved), top}, im(accent), 2.5f);
      dl->AddCircleFilled({x_of(moved), top}, 3.0f, im(accent));
    }
  }
  legend(dl, well, ring ? "RING MODULATION: EVERY PARTIAL SPLITS IN TWO  \xC2\xB7  GREY = IN"
                        : "EVERY PARTIAL MOVES BY THE SAME HZ  \xC2\xB7  GREY = IN");
}

void draw_shimmer(ImDrawList* dl, const PictureInputs& in, const Rect& well, const Rect& p, Rgba accent) {
  const double decay = in.value("decay_s"), shimmer = in.value("shimmer");
  const bool frozen = in.value("freeze") > 0.5;
  // The time axis runs 30 % past the decay time, so the point where the tail reaches -60 dB stays
  // visible, and covers at least 4 s. A decay of 10 s gives 13 s.
  const double span = std::max(1.3 * decay, 4.0);
  auto x_of = [&](double t) { return p.min.x + static_cast<float>(t / span) * p.width(); };
  auto y_of = [&](double d) { return p.min.y + p.height() * static_cast<float>(std::clamp(d / -60.0, 0.0, 1.0)); };
  // Whole seconds, as the labels print no decimals: 13 s / 6 is rounded up to 3, which puts lines
  // at 0, 3, 6, 9 and 12 s. The lower bound of 1 keeps the loop advancing.
  const double step = std::max(std::ceil(span / 6.0), 1.0);
  for (double t = 0.0; t <= span; t += step) {
    const float x = x_of(t);
    dl->AddLine({x, well.min.y}, {x, well.max.y}, im(kGrid), 1.0f);
    family_text(dl, FontFamily::monospace, {x + 3.0f, well.max.y - 8.0f}, kLeftCentre, format_fixed(t, 0) + " s",
                9.0f, kLegend);
  }
  std::vector<ImVec2> tail, halo;
  for (int i = 0; i <= 100; ++i) {
    const double t = span * i / 100.0;
    tail.push_back({x_of(t), y_of(shimmer_tail_db(t, decay, frozen))});
    halo.push_back({x_of(t), y_of(shimmer_halo_db(t, decay, shimmer))});
  }
  fill_under_curve(dl, tail, p.max.y, with_alpha(accent, 0.25f), with_alpha(accent, 0.02f));
  stroke(dl, tail, accent, 2.0f);
  // The halo is left out when frozen, because its formula keeps decaying while the held tail stays
  // flat.
  if (shimmer > 0.0 && !frozen) stroke(dl, halo, with_alpha(palette::white, 178.0f / 255.0f), 1.5f);
  if (in.live) {
    // The tail level in dB: zeros (no `TapSet`) read as -140 dB, the bottom.
    const double level_db = 20.0 * std::log10(std::max(in.meters[0], 1e-7));
    dl->AddRectFilled({well.max.x - 10.0f, y_of(level_db)}, {well.max.x - 5.0f, p.max.y},
                      im(in.meters[1] > 0.5 ? rgb(0x4FB3C8) : rgb(0x4CB87C)), 2.0f);
  }
  legend(dl, well, frozen ? "FROZEN: THE TAIL IS HELD" : "TAIL DECAY  \xC2\xB7  WHITE = THE PITCHED-UP HALO");
}

void draw_distortion(ImDrawList* dl, const PictureInputs& in, const Rect& well, const Rect& p, Rgba accent) {
  const unsigned type = saturating_cast<unsigned>(std::round(in.value("type")));
  const double drive = in.value("drive_db"), mix = in.value("mix");
  // One scale for both axes, taken from the shorter side, keeps the curve's proportions when the
  // well changes shape.
  const float s = std::min(p.width(), p.height());
  const ImVec2 c{(p.min.x + p.max.x) * 0.5f, (p.min.y + p.max.y) * 0.5f};
  auto at = [&](double x, double y) { return ImVec2{c.x + 0.8f * s * static_cast<float>(x), c.y - 0.5f * s * static_cast<float>(y)}; };
  const Rgba axis = rgb(0x25282D);
  dl->AddLine(at(-1.0, 0.0), at(1.0, 0.0), im(axis), 1.0f);
  dl->AddLine(at(0.0, -1.0), at(0.0, 1.0), im(axis), 1.0f);
  std::vector<ImVec2> identity, curve;
  for (int i = 0; i <= 200; ++i) {
    const double x = i / 100.0 - 1.0;
    // Curve and identity are built from the same x at the same index, which lets the fill between
    // them show how far the shaping departs from a straight line. The limit of 1.1 stops a large
    // output from running far out of the plot.
    identity.push_back(at(x, std::clamp(x, -1.1, 1.1)));
    curve.push_back(at(x, std::clamp(distortion_picture_y(type, x, drive, mix), -1.1, 1.1)));
  }
  fill_between_curves(dl, curve, identity, with_alpha(accent, 0.16f));
  stroke(dl, identity, rgb(0x3A3E45), 1.0f);
  stroke(dl, curve, accent, 2.0f);
  // has_meters guards the read of meter 0. Levels up to 0.003 draw no white part, as it would
  // shrink to a speck at the origin.
  const double level = in.has_meters ? std::clamp(in.meters[0], 0.0, 1.0) : 0.0;
  if (in.live && level > 0.003) {
    std::vector<ImVec2> used;
    for (int i = 0; i <= 60; ++i) {
      // Spans -level to +level in 61 points through the same function and clamp as the full curve,
      // so the white part lies on top of it.
      const double x = -level + 2.0 * level * i / 60.0;
      used.push_back(at(x, std::clamp(distortion_picture_y(type, x, drive, mix), -1.1, 1.1)));
    }
    stroke(dl, used, palette::white, 3.0f);
  }
  legend(dl, well, "TRANSFER CURVE  \xC2\xB7  WHITE = THE PART THE SIGNAL IS USING");
}

void draw_autowah(ImDrawList* dl, const PictureInputs& in, const Rect& well, const Rect& p, Rgba accent) {
  // The range counts in octaves: 200 Hz with a range of 2 ends at 800 Hz. A negative range puts
  // high below low, hence the min and max around the shaded travel.
  const double low = in.value("low_hz"), high = low * std::exp2(in.value("range"));
  OrvoFilterSettings s = autowah_picture_setting(in.value("type"), low, in.value("res"));
  const FreqAxis axis{well, 16.0, 24000.0};
  axis.draw_grid(dl);
  dl->AddRectFilled({axis.x_of(std::min(low, high)), well.min.y}, {axis.x_of(std::max(low, high)), well.max.y},
                    im(with_alpha(accent, 0.07f)));
  for (double cutoff : {low, high}) {
    // Type and resonance stay as set above; just the cutoff is replaced for the two end positions,
    // and again for the live curve.
    s.cutoff = static_cast<float>(cutoff);
    stroke(dl, filter_curve_points_fixed(axis, s, p), with_alpha(accent, 0.5f), 1.2f);
  }
  // Meter 0 is the present cutoff in Hz. Zeros from absent meters fail the test, so no white curve
  // appears then.
  if (in.live && in.meters[0] > 20.0) {
    s.cutoff = static_cast<float>(in.meters[0]);
    const auto now = filter_curve_points_fixed(axis, s, p);
    fill_under_curve(dl, now, p.max.y, with_alpha(palette::white, 35.0f / 255.0f),
                     with_alpha(palette::white, 2.0f / 255.0f));
    stroke(dl, now, palette::white, 2.0f);
  }
  legend(dl, well, "THE FILTER'S TRAVEL  \xC2\xB7  WHITE = NOW");
}

}  // namespace

// Fields other than these three keep the defaults of OrvoFilterSettings.
OrvoFilterSettings autowah_picture_setting(double type, double cutoff_hz, double res) {
  OrvoFilterSettings s;
  s.kind = type <= 0.5 ? static_cast<std::uint64_t>(OrvoFilterKind::bp) : static_cast<std::uint64_t>(OrvoFilterKind::lp12);
  s.cutoff = static_cast<float>(cutoff_hz);
  s.resonance = static_cast<float>(res);
  return s;
}

// A linear crossfade: mix 0 returns x itself, mix 1 the shaped value. With x 0.4, shaped 0.8 and
// mix 0.25 the result is 0.2 + 0.3 = 0.5.
double distortion_picture_y(unsigned type, double x, double drive_db, double mix) {
  const double shaped = distortion_curve_preview(type, static_cast<float>(x), static_cast<float>(drive_db));
  return shaped * mix + (1.0 - mix) * x;
}

double ott_gain_db(double amount, double l) {
  // The boost grows by 0.6 dB for each dB below -34, capped at 18, and is faded out between -60
  // and -80 dB so that near silence is not lifted. At -50 dB it is 9.6 dB, at -70 dB 18 * 0.5 = 9
  // dB.
  const double up = std::min(std::max((l + 80.0) / 20.0, 0.0), 1.0) * std::min(0.6 * std::max(-l - 34.0, 0.0), 18.0);
  // The cut takes 0.75 dB per dB above -16, so 0 dB gives -12 dB at amount 1. Between -34 and -16
  // dB the gain is zero.
  return amount * (up - 0.75 * std::max(l + 16.0, 0.0));
}

double rack_cycles_per_bar(double rate) {
  // The clamp keeps the table index in range. Index 7 is one beat per cycle and gives 4 cycles per
  // bar; index 1 gives 0.25.
  const int r = std::clamp(saturating_cast<int>(rate), 1, 15);
  return 4.0 / kRateBeats[r - 1];
}

// One cycle is one pattern step here, so 16 cycles, rate index 13, play the whole pattern once per
// bar. An open step closes after 80 % of its length, which separates neighbouring open steps: p =
// 17.9 falls in step 1 at 0.9 and is closed. p must not be negative, as the remainder would then
// give a step outside the pattern.
double gater_level(int pattern, double depth, double p) {
  const std::string_view steps = kGaterPatterns[std::clamp(pattern, 0, 7)];
  const auto step = static_cast<std::size_t>(static_cast<long long>(std::floor(p)) % 16);
  return steps[step] == '1' && p - std::floor(p) < 0.8 ? 1.0 : 1.0 - depth;
}

double pump_level(int shape, double depth, double p) {
  // Keeping u within 0..1 also keeps the base of the power in shape 3 from going negative.
  const double u = std::clamp(p - std::floor(p), 0.0, 1.0);
  // v is the level at full depth. Shape 0 is back at full level at u = 0.625; shape 1 stays down
  // until 0.3 and is full at 0.55. Numbers outside 0..5 fall to the cosine, which starts open and
  // is lowest mid-cycle.
  double v = 0.0;
  switch (shape) {
    case 0: v = std::pow(std::min(1.6 * u, 1.0), 1.6); break;
    case 1: v = std::min(std::max(4.0 * (u - 0.3), 0.0), 1.0); break;
    case 2: v = u * u; break;
    case 3: v = std::pow(1.0 - u, 1.5); break;
    case 4: v = std::pow(std::sin(std::numbers::pi * u), 2.0); break;
    case 5: v = u < 0.5 ? 1.0 : 0.0; break;
    default: v = 0.5 * std::cos(2.0 * std::numbers::pi * u) + 0.5; break;
  }
  // Depth scales the distance from full level: v = 0 at depth 0.5 gives 0.5, and depth 0 gives a
  // flat 1.
  return 1.0 - (1.0 - v) * depth;
}

std::vector<ImVec2> rack_level_curve(RackLevelFn level, double depth, int shape, double rate, const Rect& p) {
  const double c = rack_cycles_per_bar(rate);
  std::vector<ImVec2> out;
  out.reserve(601);
  for (int i = 0; i <= 600; ++i) {
    const double t = i / 600.0;
    // The factor keeps the last point inside the last cycle. With 4 cycles it lies at 3.9996; at
    // exactly 4 the fraction would be 0 and the curve would jump back to the cycle's start at the
    // right edge.
    const double pos = 0.9999 * t * c;
    const double f = level(shape, depth, pos);
    out.push_back({p.min.x + static_cast<float>(t) * p.width(), p.max.y - static_cast<float>(f) * p.height()});
  }
  return out;
}

// Results outside the range are dropped, not folded back: 200 Hz with a shift of 300 Hz in ring
// mode keeps 500 and loses -100.
std::vector<double> shifted_partials(double f, double shift_hz, bool ring) {
  std::vector<double> out;
  auto keep = [&](double v) {
    if (v > 0.0 && v < 2400.0) out.push_back(v);
  };
  keep(f + shift_hz);
  if (ring) keep(f - shift_hz);
  return out;
}

// The tail falls 60 dB in decay_s seconds: at 1 s of a 2 s decay it is at -30 dB. Unless frozen,
// decay_s is the divisor and must be above zero.
double shimmer_tail_db(double t, double decay_s, bool frozen) { return frozen ? 0.0 : -60.0 * t / decay_s; }

// Runs below the tail by a fixed offset for less shimmer plus 14 dB that fade as the halo builds
// up. At t = 0 it starts at -14 dB for shimmer 1 and at -26 dB for 0.5; after one decay time the
// 14 dB have shrunk to about 0.26.
double shimmer_halo_db(double t, double decay_s, double shimmer) {
  return -24.0 * (1.0 - shimmer) - 60.0 * t / decay_s - 14.0 * std::exp(-4.0 * t / decay_s);
}

namespace {

// The plot area: the well less its margins for the legend and the axis texts.
Rect picture_area(const Rect& well) { return well.shrink(14.0f, 22.0f, 14.0f, 22.0f); }

}  // namespace

// The accent goes unused because the bands have their own colours; the parameter stays so that the
// function fits GenericPictureFn.
void ott_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba) {
  draw_ott(dl, in, well, picture_area(well));
}

void pump_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_level_picture(dl, false, in, well, picture_area(well), accent);
}

void gater_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_level_picture(dl, true, in, well, picture_area(well), accent);
}

void shifter_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_shifter(dl, in, well, picture_area(well), accent);
}

void shimmer_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_shimmer(dl, in, well, picture_area(well), accent);
}

void distortion_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_distortion(dl, in, well, picture_area(well), accent);
}

void autowah_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent) {
  draw_autowah(dl, in, well, picture_area(well), accent);
}

}  // namespace hm
