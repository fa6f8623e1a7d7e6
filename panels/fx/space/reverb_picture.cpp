/*
 * Works out how long the reverb's tail lasts at a frequency and draws that as falling curves over
 * a time and level grid. The parameter map is first turned into bounded settings, from which the
 * decay, onset and early reflections are computed separately. Drawing goes through the space
 * picture cache, whose generator runs only for a new id or a changed key and also stores the decay
 * numbers and the low curve's points. The overlay reads those points back on each call, so it has
 * to run after the picture was drawn and relies on their order.
 */
#include "panels/fx/space/reverb_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/space/damping.h"
#include "engine/dsp/space/reverb_algos.h"
#include "engine/util/numerics.h"
#include "panels/fx/space/space_cache.h"
#include "panels/fx/space/space_panels.h"

namespace hm {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr Rgba kGrid = rgb(0x1A1C20);
constexpr Rgba kHighs = rgb(0x4FB3C8);

struct Settings {
  unsigned algo = 0;
  double size = 0.6, damping = 0.4, decay = 1.8;
};

// Missing parameters take the defaults given here. The decay floor of 0.05 s keeps the later
// division by it finite; damping is passed on unbounded, and the classic branch clamps it itself.
Settings settings(const ParamMap& m) {
  Settings s;
  s.algo = static_cast<unsigned>(std::clamp(round_half_away(param_or(m, "algo", 0.0)), 0.0, 5.0));
  s.size = std::clamp(param_or(m, "size", 0.6), 0.0, 1.0);
  s.damping = param_or(m, "damping", 0.4);
  s.decay = std::max(param_or(m, "decay_s", 1.8), 0.05);
  return s;
}

}  // namespace

// Finds the gain g of one pass round the loop at `hz`, then the time for 60 dB: a pass of T
// seconds loses -log10(g) decades, and 60 dB is three decades, hence -3 T / log10(g).
float reverb_decay_at(const ParamMap& params, double rate, double hz) {
  const Settings s = settings(params);
  // Held just under half the sample rate, as the filter formula only describes frequencies up to
  // there.
  const double omega = kTwoPi * std::min(0.49 * rate, std::max(hz, 1.0)) / rate;
  if (s.algo == 0) {
    const double fb = 0.28 * s.size + 0.7, d = 0.4 * std::clamp(s.damping, 0.0, 1.0);
    // Feedback times the response of a one-pole low-pass with coefficient d. Size 0.6 without
    // damping gives g = 0.868 and about 1.52 s. The upper clamp keeps the logarithm below zero.
    const double g = std::clamp(fb * (1.0 - d) / std::sqrt(d * d + 1.0 - 2.0 * d * std::cos(omega)), 0.001, 0.9995);
    return static_cast<float>(-3.0 * (1378.0 / 44100.0) / std::log10(g));
  }
  const ReverbAlgo& row = reverb_algo_row(s.algo);
  double mean = 0.0;
  // Dividing by 8 makes this the mean only for eight delay lines; the row's line count and this
  // number must agree.
  for (const float ms : row.line_ms) mean += ms / 8.0;
  const double w = (mean + row.space_allpass_ms) * (s.size + 0.5) / 1000.0;
  // The log10 of the gain per pass that reaches -60 dB in `decay` seconds. With w = 0.05 s and a
  // decay of 1.5 s it is -0.1, so g is 0.794, and without damping the return line gives 1.5 s
  // back.
  const double x = -3.0 * w / s.decay;
  double g = std::pow(10.0, x);
  const double a = s.damping < 0.001 ? 0.0 : damping_coefficient(x, damping_power(s.damping), damping_corner_cos(rate));
  g = std::clamp(g * (1.0 - a) / std::sqrt(a * a + 1.0 - 2.0 * a * std::cos(omega)), 0.000001, 0.99999);
  return static_cast<float>(-3.0 * w / std::log10(g));
}

// A synced value counts beats and wins over the milliseconds: 0.5 at 100 BPM is 0.3 s.
double reverb_predelay_seconds(const ParamMap& params, double bpm) {
  const double sync = param_or(params, "predelay_sync", 0.0);
  if (sync > 0.0) return sync * 60.0 / std::max(bpm, 1.0);
  return param_or(params, "predelay_ms", 20.0) / 1000.0;
}

float reverb_tail_onset(const ParamMap& params) {
  const Settings s = settings(params);
  if (s.algo == 0) return 0.03f;
  const ReverbAlgo& row = reverb_algo_row(s.algo);
  // Two trips through the first line plus all diffusers, stretched by size + 0.5, so size 0.5
  // leaves the table's times as they are.
  double ms = 2.0 * row.line_ms[0];
  for (const float d : row.diffuser_ms) ms += d;
  return static_cast<float>(ms * (s.size + 0.5) / 1000.0);
}

std::vector<std::pair<float, float>> reverb_early_taps(const ParamMap& params) {
  const Settings s = settings(params);
  std::vector<std::pair<float, float>> out;
  if (s.algo == 0) return out;
  const ReverbAlgo& row = reverb_algo_row(s.algo);
  const double h = s.size + 0.5;
  // The lower half of the parameter fades the reflections in: 0.25 gives half of the row's level,
  // and 0.5 and above the full level.
  const double level = std::min(2.0 * param_or(params, "early", 0.5), 1.0) * row.early_level;
  for (const EarlyReflection& e : row.early) {
    // Written as negated comparisons so that a NaN is skipped along with zero gains.
    if (!(e.gain > 0.0f) || !(level > 0.0)) continue;
    out.emplace_back(static_cast<float>(e.time_ms * h / 1000.0),
                     static_cast<float>(20.0 * std::log10(std::max(e.gain * level, 1e-9))));
  }
  return out;
}

// Times outside the axis land on its edges instead of leaving the plot; `span` must be above zero.
float DecayGeometry::x(double t) const {
  return plot.min.x + plot.width() * static_cast<float>(std::clamp(t / span, 0.0, 1.0));
}
float DecayGeometry::y(double db) const {
  return plot.min.y + plot.height() * static_cast<float>(std::clamp(db / -60.0, 0.0, 1.0));
}

// One point on the floor, 10 for the onset and 80 for the fall. The overlay counts on this split
// when it skips the onset.
std::vector<ImVec2> decay_curve_points(const DecayGeometry& g, double predelay, double onset, double decay) {
  std::vector<ImVec2> out;
  out.reserve(91);
  out.push_back({g.x(predelay), g.plot.max.y});
  for (int i = 1; i <= 10; ++i) {
    const double d = i / 10.0;
    // Cubic ease-out: halfway through the onset the level is already -60 + 57 * 0.875 = -10.1 dB,
    // and it ends at -3 dB, where the fall begins.
    out.push_back({g.x(predelay + d * onset), g.y(-60.0 + 57.0 * (1.0 - std::pow(1.0 - d, 3.0)))});
  }
  const double t = std::max(decay, 0.02);
  // Each step falls 0.75 dB. Step 76 reaches -60 dB, and the last four, down to -63 dB, are held
  // on the bottom edge by y().
  for (int j = 1; j <= 80; ++j) out.push_back({g.x(predelay + onset + j * t / 80.0), g.y(-3.0 - 60.0 * j / 80.0)});
  return out;
}

std::vector<std::string_view> reverb_algo_labels(std::span<const int> algos) {
  static constexpr std::string_view kLabels[] = {"Classic", "Plate", "Hall", "Room", "Chamber", "Space"};
  std::vector<std::string_view> out;
  out.reserve(algos.size());
  // An unknown number still adds an empty text, so labels and `algos` keep the same positions.
  for (const int a : algos) out.push_back(a >= 0 && a <= 5 ? kLabels[a] : std::string_view{});
  return out;
}

void draw_reverb_picture(ImDrawList* dl, const ReverbPictureInputs& in) {
  // Capturing `in` by reference is fine because the generator runs, if at all, before this call
  // returns.
  cached_space_picture(dl, in.id, in.key, [&in](PictureBuild& b) {
    ImDrawList* s = b.shapes;
    const DecayGeometry& g = in.geometry;
    const Rect& p = g.plot;
    const double step = reverb_time_step(g.span);
    for (double t = 0.0; t < g.span - 0.001; t += step) {
      // The half pixel centres a 1 px line on a pixel column so it stays sharp.
      const float x = std::round(g.x(t)) + 0.5f;
      s->AddLine({x, p.min.y - 4.0f}, {x, g.picture.max.y - 2.0f}, im(kGrid), 1.0f);
    }
    for (const float f : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
      const float y = std::round(p.min.y + p.height() * f) + 0.5f;
      s->AddLine({g.picture.min.x + 1.0f, y}, {g.picture.max.x - 1.0f, y}, im(kGrid), 1.0f);
    }
    static const ParamMap kNone;
    // Without a map the defaults apply, which means classic: an onset of 0.03 s and no early
    // reflections.
    const ParamMap& m = in.params ? *in.params : kNone;
    const double onset = reverb_tail_onset(m);
    const std::vector<ImVec2> lows = decay_curve_points(g, in.predelay, onset, in.lo);
    const std::vector<ImVec2> highs = decay_curve_points(g, in.predelay, onset, in.hi);

    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    const Rgba base = with_alpha(in.accent, 7.0f / 255.0f);
    for (const ImVec2& pt : lows) {
      const float h = p.height() > 0.0f ? (p.max.y - pt.y) / p.height() : 0.0f;
      // The fill fades with the level: alpha 68 of 255 at the top of the plot, 12 at the bottom,
      // and a constant 7 along the base.
      const float a = std::clamp(std::floor((0.05f + 0.22f * h) * 255.0f), 0.0f, 255.0f);
      v.push_back({pt, with_alpha(in.accent, a / 255.0f)});
      v.push_back({{pt.x, p.max.y}, base});
    }
    // Vertices come in pairs, even on the curve and odd on the base, so each neighbouring pair of
    // points makes one quad of two triangles.
    for (std::uint32_t i = 0; i + 1 < lows.size(); ++i) {
      const std::uint32_t q = 2 * i;
      idx.insert(idx.end(), {q, q + 2, q + 3, q, q + 3, q + 1});
    }
    add_mesh(s, v, idx);

    // Raising quiet reflections to -59 dB keeps a short stub visible above the floor.
    for (const auto& [t, db] : reverb_early_taps(m))
      s->AddLine({g.x(t + in.predelay), g.y(std::max(db, -59.0f))}, {g.x(t + in.predelay), p.max.y},
                 im(lighten(in.accent, 0.35f)), 2.0f);
    s->AddPolyline(highs.data(), static_cast<int>(highs.size()), im(kHighs), 0, 1.5f);
    if (in.accent != Rgba{})
      s->AddPolyline(lows.data(), static_cast<int>(lows.size()), im(in.accent), 0, 2.0f);
    s->AddLine({g.x(0), p.max.y}, {g.x(0), p.min.y}, im(rgb(0xD9DCE1)), 2.0f);
    if (in.predelay > 0.002) {
      const float y = p.max.y - 6.0f;
      s->AddLine({g.x(0), y}, {g.x(in.predelay), y}, im(rgb(0x9AA0A9)), 1.0f);
      s->AddLine({g.x(in.predelay), y - 3.0f}, {g.x(in.predelay), y + 3.0f}, im(rgb(0x9AA0A9)), 1.0f);
    }
    // Order is a contract: first the two decays, then the pre-delay, then the 91 curve points from
    // index 2. space_cache_value and draw_decay_overlay read by these positions.
    b.points.emplace_back(in.lo, in.hi);
    b.points.emplace_back(static_cast<float>(in.predelay), 0.0f);
    for (const ImVec2& pt : lows) b.points.emplace_back(pt.x, pt.y);
  });
}

void draw_decay_overlay(ImDrawList* dl, std::uint64_t id, float modulation, float phase, float level_db,
                        const Rect& plot) {
  const SpacePicture* picture = space_cache_find(id);
  if (!picture) return;
  const auto& pts = picture->points;
  if (pts.size() > 14 && modulation > 0.01f) {
    const float phi = static_cast<float>(kTwoPi) * phase;
    const ImU32 shimmer = im(Rgba{0x59, 0x59, 0x59, 0x59});
    // Index 13 is the first point of the fall: 2 number pairs, the floor point and 10 onset points
    // come before it. Steps of two leave every other segment out, giving a dashed shimmer.
    for (std::size_t k = 13; k + 1 < pts.size(); k += 2) {
      const float d0 = std::sin(phi + 0.45f * static_cast<float>(k - 13)) * 3.0f * modulation;
      const float d1 = std::sin(phi + 0.45f * static_cast<float>(k - 12)) * 3.0f * modulation;
      dl->AddLine({pts[k].first, pts[k].second + d0}, {pts[k + 1].first, pts[k + 1].second + d1}, shimmer, 1.0f);
    }
  }
  if (level_db > -59.0f && pts.size() >= 14) {
    const float yl = plot.min.y + plot.height() * std::clamp(level_db / -60.0f, 0.0f, 1.0f);
    // Puts the dot at the first point of the fall that is no louder than the level. At -10 dB that
    // is step 10 of the fall, at -10.5 dB, stored at index 22. Screen y grows downwards, so a
    // smaller y is louder.
    for (std::size_t k = 13; k < pts.size(); ++k) {
      if (pts[k].second < yl) continue;
      dl->AddCircleFilled({pts[k].first, yl}, 4.5f, im(rgb(0x0D0E10)));
      dl->AddCircle({pts[k].first, yl}, 4.5f, im(rgb(0xFFFFFF)), 0, 2.0f);
      break;
    }
  }
}

}  // namespace hm
