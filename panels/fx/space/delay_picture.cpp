/*
 * Works out how much time the delay display spans and draws its echoes as bars on a beat grid,
 * left channel upwards and right channel downwards from a centre line. draw_delay_picture builds
 * shapes through a cache and records a mark for each echo. draw_duck_shading later finds those
 * marks by the same id and darkens the bar ends, so ducking can change every frame without a
 * rebuild. Both rely on bar_height for the same level scale.
 */
#include "panels/fx/space/delay_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/echo/delay_common.h"
#include "engine/dsp/echo/echo_list.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr Rgba kDry = rgb(0xE8E6E0);
constexpr Rgba kBarLine = rgb(0x25282D);
constexpr Rgba kBeatLine = rgb(0x1A1C20);

// Clamped before the cast so an out-of-range shade cannot wrap around.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// The same colour at 0.35 of its opacity.
Rgba faded(Rgba c) {
  // The colour channels shrink with the alpha: alpha 255 becomes 89, and a channel of 200 becomes
  // 70. Zero alpha returns early, before it would be a divisor.
  const auto v = static_cast<std::uint8_t>(std::floor(0.35 * c.a));
  if (c.a == 0) return {};
  const double k = static_cast<double>(v) / c.a;
  return {channel(c.r * k), channel(c.g * k), channel(c.b * k), v};
}

// 0 dB fills the half height and -60 dB would vanish, so 1.5 pixels are kept to leave faint echoes
// visible.
float bar_height(float level_db, float half) { return std::max(std::clamp(level_db / 60.0f + 1.0f, 0.0f, 1.0f) * half, 1.5f); }

}  // namespace

DelayTimeline delay_timeline(double feedback, unsigned style, double feel, double delay, double beat) {
  // The loss per repeat in dB, with 120 standing in for almost no feedback, where the logarithm
  // would blow up. Feedback 0.5 loses 6.02 dB, so 60 dB takes 10 repeats.
  const float per_repeat = feedback > 0.001 ? -20.0f * std::log10(static_cast<float>(feedback)) : 120.0f;
  DelayTimeline out;
  out.repeats = static_cast<int>(std::clamp(std::ceil(60.0f / per_repeat), 1.0f, 48.0f));
  const double spread = style == 3 ? 3.0 : std::fabs(feel) / 100.0 + 1.0;
  // At least three delays are shown, even for a single repeat. Ten repeats of 0.375 s with spread
  // 1 give 10.6 * 0.375 = 3.975 s, which is 2 bars at 0.5 s per beat.
  const double span = std::max((out.repeats + 0.6) * delay * spread, 3.0 * delay * spread);
  out.bars = static_cast<int>(std::clamp(std::ceil(span / (4.0 * beat)), 1.0, 16.0));
  return out;
}

// Estimates how far the band has narrowed after repeat + 1 passes through the filters, compared on
// a log scale with the full band. For 20 Hz to 20 kHz, repeat 0 gives 0 and repeat 3 about 0.39. A
// top at or below the bottom gives 1.
float echo_darkness(double top, double bottom, std::uint32_t repeat) {
  // The 1.0001 floor keeps this divisor above zero.
  const double full = std::log(std::max(top / std::max(bottom, 20.0), 1.0001));
  const double m = repeat + 1.0;
  const double top_m = top * std::sqrt(std::pow(2.0, 1.0 / m) - 1.0);
  const double bottom_m = std::max(bottom * std::sqrt(m), 20.0);
  const double bright = std::pow(std::clamp(std::log(std::max(top_m / bottom_m, 1.0)) / full, 0.0, 1.0), 1.5);
  return static_cast<float>(std::pow(1.0 - bright, 0.8));
}

// Blends from the accent lightened by 30 % to one pulled 80 % towards a dark brown. A channel of
// 79 with deep value 90 runs from 132 to 88.
Rgba echo_color(Rgba accent, float darkness) {
  const auto shade = [darkness](std::uint8_t c, double deep) {
    const double light = std::round(c + (255.0 - c) * 0.3);
    const double dark = std::round(c + (deep - c) * 0.8);
    return channel(light + (dark - light) * darkness);
  };
  return {shade(accent.r, 90.0), shade(accent.g, 72.0), shade(accent.b, 56.0), 255};
}

// A style tone of zero or less means no limit from the style, so 20 kHz stands in.
double echo_band_top(unsigned style, double high_cut, double delay_seconds) {
  const float tone = delay_style_tone_hz(style, static_cast<float>(delay_seconds));
  return std::min(high_cut, tone > 0.0f ? static_cast<double>(tone) : 20000.0);
}

// The returned rectangle collapses onto the centre line on a silent side, which draw_duck_shading
// uses to tell the sides apart.
Rect draw_echo_mark(float half, float centre, ImDrawList* shapes, float x, float level_db, bool left, bool right,
                    Rgba color, float width) {
  const float h = bar_height(level_db, half);
  const float top = left ? centre - h : centre;
  const float bottom = right ? centre + h : centre;
  const float x0 = x - width * 0.5f, x1 = x + width * 0.5f;
  const Rgba fade = faded(color);
  static constexpr std::uint32_t kQuad[] = {0, 1, 2, 0, 2, 3};
  if (left) {
    const MeshVertex v[] = {{{x0, top}, color}, {{x1, top}, color}, {{x1, centre}, fade}, {{x0, centre}, fade}};
    add_mesh(shapes, v, kQuad);
  }
  if (right) {
    const MeshVertex v[] = {{{x0, bottom}, color}, {{x1, bottom}, color}, {{x1, centre}, fade}, {{x0, centre}, fade}};
    add_mesh(shapes, v, kQuad);
  }
  if (left) shapes->AddLine({x0, top}, {x1, top}, im(color), 2.0f);
  if (right) shapes->AddLine({x0, bottom}, {x1, bottom}, im(color), 2.0f);
  return {{x0, top}, {x1, bottom}};
}

void draw_delay_picture(ImDrawList* dl, const DelayPictureInputs& in) {
  // The builder reads many fields of the inputs, so whatever alters the picture must also alter
  // the key, or an old picture stays on screen.
  cached_space_picture(dl, in.id, in.key, [&in](PictureBuild& b) {
    ImDrawList* s = b.shapes;
    const Rect& p = in.plot;
    const int n = in.bars * 4;
    for (int k = 0; k <= n; ++k) {
      if (n >= 33 && k % 4 != 0) continue;  // from 9 bars up only the bar lines
      const float x = std::round(p.min.x + static_cast<float>(k * in.beat / in.span) * p.width());
      s->AddLine({x + 0.5f, p.min.y - 4.0f}, {x + 0.5f, in.picture.max.y - 2.0f}, im(k % 4 == 0 ? kBarLine : kBeatLine),
                 1.0f);
    }
    // Guide lines at thirds of the half height, which are -20 and -40 dB on the bar scale.
    for (const float f : {-2.0f / 3.0f, 2.0f / 3.0f, -1.0f / 3.0f, 1.0f / 3.0f}) {
      const float y = std::round(in.centre + f * in.half);
      s->AddLine({in.picture.min.x + 1.0f, y + 0.5f}, {in.picture.max.x - 1.0f, y + 0.5f}, im(kBeatLine), 1.0f);
    }
    s->AddLine({in.picture.min.x + 1.0f, in.centre}, {in.picture.max.x - 1.0f, in.centre}, im(kBarLine), 1.0f);

    static const ParamMap kNone;
    const std::vector<EchoTap> echoes = delay_echo_list(in.params ? *in.params : kNone, in.tempo, in.span);
    double w = in.delay;
    for (std::size_t i = 1; i < echoes.size(); ++i) {
      // Gaps of 0.1 ms or less count as simultaneous echoes and must not squeeze the bars to
      // minimum width.
      const double gap = echoes[i].time - echoes[i - 1].time;
      if (gap > 0.0001) w = std::min(w, gap);
    }
    const float o = std::clamp(0.3f * static_cast<float>(w / in.span) * p.width(), 2.5f, 14.0f);
    // The dry signal at time zero gets no mark, so ducking never shades it.
    draw_echo_mark(in.half, in.centre, s, p.min.x, 0.0f, true, true, kDry, std::max(0.7f * o, 2.5f));

    const double top = echo_band_top(in.style, in.values[5], in.delay);
    const double bottom = in.values[4];
    const double wobble = in.values[10];
    for (const EchoTap& e : echoes) {
      const Rgba c = echo_color(in.accent, echo_darkness(top, bottom, e.repeat));
      const float x = p.min.x + static_cast<float>(e.time / in.span) * p.width();
      if (wobble > 0.01) {
        // The halo widens with later repeats: wobble 0.5 at repeat 4 adds 5 * 1.6 = 8 pixels. It
        // goes under the bar and is not recorded as a mark.
        const float halo = o + static_cast<float>(wobble * 10.0 * (1.0 + 0.15 * e.repeat));
        draw_echo_mark(in.half, in.centre, s, x, e.level, e.left, e.right, with_alpha(c, 45.0f / 255.0f), halo);
      }
      const Rect r = draw_echo_mark(in.half, in.centre, s, x, e.level, e.left, e.right, c, o);
      b.marks.push_back({r.min.x, r.min.y, r.max.x, r.max.y, e.level});
    }
  });
}

bool draw_duck_shading(ImDrawList* dl, std::uint64_t id, float half, float centre, float duck_db) {
  const SpacePicture* picture = space_cache_find(id);
  if (!picture) return false;
  const ImU32 fill = im(with_alpha(rgb(0x0A0B0C), 198.0f / 255.0f));
  for (const PictureMark& m : picture->marks) {
    const float full = bar_height(m.value, half);
    // With half 80, a -12 dB echo is 64 pixels tall; 6 dB of ducking leaves 56, so 8 pixels are
    // covered from the outer end.
    const float ducked = std::max(std::clamp((m.value - duck_db) / 60.0f + 1.0f, 0.0f, 1.0f) * half, 0.0f);
    const float cover = std::max(full - ducked, 0.0f);
    if (m.y0 < centre - 0.5f) dl->AddRectFilled({m.x0, m.y0}, {m.x1, m.y0 + cover}, fill);
    if (m.y1 > centre + 0.5f) dl->AddRectFilled({m.x0, m.y1 - cover}, {m.x1, m.y1}, fill);
  }
  return true;
}

}  // namespace hm
