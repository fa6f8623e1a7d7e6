/*
 * Turns the retro device's settings and meter values into screen points, bars and texts, without
 * drawing anything or keeping state between calls. The card function splits the display first, and
 * the picture functions then fill the rect it yields, mostly with one point per pixel or more.
 * Heights are taken around the rect's centre and grow upwards, so values are subtracted from y.
 * Several pictures blend an untouched signal with a processed one by the module's amount. Rects
 * too narrow for a whole pixel give an empty picture, which also keeps the divisions by the pixel
 * count from meeting zero.
 */
#include "panels/fx/color/retro_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/kit/curves.h"
#include "panels/kit/spectrum_display.h"

namespace hm {

// `param` is the name the panel uses to read the amount and to bind the card's knob, so it must
// match the device's parameter; the position must match the panel's `Module` values.
const std::array<RetroModule, 6> kRetroModules = {{
    {"noise", "NOISE", rgb(0xD98AC0)},
    {"wobble", "WOBBLE", rgb(0x5B8DEF)},
    {"distort", "DISTORT", rgb(0xD46A6A)},
    {"digital", "DIGITAL", rgb(0x4FB3C8)},
    {"space", "SPACE", rgb(0x9A7BD8)},
    {"magnetic", "MAGNETIC", rgb(0xE3A545)},
}};

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Drops the fraction, so 87.6 px gives 87, and turns a negative width into 0 so that it can size a
// vector.
int whole_pixels(const Rect& r) { return std::max(0, static_cast<int>(r.width())); }

}  // namespace

bool retro_module_active(float amount, bool muted) { return amount > 0.001f && !muted; }

int retro_noise_type(double value) { return std::clamp(round_to<int>(value), 0, 3); }

// Six cards and five gaps of 6 px fill the width, hence the 30. A display 630 px wide gives cards
// of 100 px, and card 2 starts 212 px in.
RetroCard retro_card(const Rect& d, int k, float knob) {
  const float w = (d.width() - 30.0f) / 6.0f;
  const float x = d.min.x + static_cast<float>(k) * (w + 6.0f);
  RetroCard c;
  c.card = {{x, d.min.y}, {x + w, d.max.y}};
  // The knob takes at most 42 % of the card width, 42 px on a 100 px card, so narrow cards get
  // smaller knobs.
  c.knob_size = std::min(knob, 0.42f * w);
  // 24 px stay free above for the title, 40 px plus the knob below. The height is not limited here
  // and can be negative; the panel checks it before drawing.
  c.picture = {{x + 6.0f, d.min.y + 24.0f}, {x + w - 6.0f, d.max.y - c.knob_size - 40.0f}};
  return c;
}

std::vector<ImVec2> retro_noise_picture(const RetroLook& l, const Rect& r) {
  const int n = whole_pixels(r);
  const float cy = r.centre().y, a = l.amount;
  // Even at amount 0 the noise keeps a quarter of its height, so the card still shows its type.
  const float scale = (std::min(a, 1.0f) * 0.75f + 0.25f) * r.height() * 0.45f;
  // The fixed seed gives the same noise on each call, so the picture stands still while the amount
  // is turned.
  RetroRng rng{0x12345678u};
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    float v = 0.0f;
    if (l.noise_type == 1) {
      v = 0.45f * rng.bipolar();
    } else if (l.noise_type >= 2) {
      // Both hums share one time span: 3 cycles against 3.6 is the ratio of 50 Hz to 60 Hz.
      const float theta = kTwoPi * t * (l.noise_type == 2 ? 3.0f : 3.6f);
      v = 0.6f * std::sin(theta) + 0.25f * std::sin(2.0f * theta) + 0.12f * std::sin(3.0f * theta);
    } else {
      const float spike = rng.bipolar();
      v = rng.bipolar();
      // Vinyl is a faint floor at 8 % with single clicks. The threshold falls from 0.93 at amount
      // 0 to 0.85 at amount 1, so more amount gives more clicks. A click keeps the sign of v and
      // is at least 0.5 high. The order of the draws fixes the pattern, so swapping them changes
      // the picture.
      if (spike > 0.93f - 0.08f * a) {
        const float z = rng.bipolar();
        v = (v >= 0.0f ? 1.0f : -1.0f) * (0.5f + 0.5f * std::fabs(z));
      } else {
        v *= 0.08f;
      }
    }
    out.push_back({r.min.x + t * r.width(), cy - v * scale});
  }
  return out;
}

std::vector<ImVec2> retro_wobble_picture(const RetroLook& l, const Rect& r) {
  const int n = whole_pixels(r);
  if (n == 0) return {};
  const float cy = r.centre().y, rate = l.wobble_rate_hz;
  std::vector<ImVec2> out;
  out.reserve(4 * static_cast<std::size_t>(n) + 1);
  // Four points per pixel, because the 6.3 Hz flutter makes almost 16 cycles in the 2.5 s and
  // would look jagged on a narrow card.
  for (int i = 0; i <= 4 * n; ++i) {
    const float s = 2.5f * static_cast<float>(i) / static_cast<float>(4 * n);
    // The wow and flutter without the random drift, in cents per unit of wobble.
    const float dev = 1.731f * (2.6f * kTwoPi * rate * std::cos(kTwoPi * rate * s) +
                                0.1f * kTwoPi * 6.3f * std::cos(kTwoPi * 6.3f * s));
    // At a wow rate of 0.6 Hz and amount 1 the start is about 17 + 6.9 = 23.8 cents, or 0.79 of
    // the 30 cent limit. The wow part grows with the rate, so a faster wow also draws taller until
    // it is clamped.
    out.push_back({r.min.x + static_cast<float>(i) / 4.0f,
                   cy - 0.45f * r.height() * std::clamp(dev * l.amount / 30.0f, -1.0f, 1.0f)});
  }
  return out;
}

std::vector<ImVec2> retro_pitch_trace(std::span<const float> cents, const Rect& r) {
  std::vector<ImVec2> out;
  // The subtraction is done in float so that an empty span gives -1 and not a wrapped size. The
  // lower limit of 1 keeps a single value from dividing by zero; it lands on the left edge.
  const float last = std::max(1.0f, static_cast<float>(cents.size()) - 1.0f);
  for (std::size_t i = 0; i < cents.size(); ++i) {
    // 0 cents maps to 0.5, the middle, and +15 cents to 0.75.
    const float u = std::clamp(0.5f + 0.5f * std::clamp(cents[i] / 30.0f, -1.0f, 1.0f), 0.0f, 1.0f);
    out.push_back({r.min.x + r.width() * static_cast<float>(i) / last, r.max.y - r.height() * u});
  }
  return out;
}

std::vector<ImVec2> retro_distort_picture(const RetroLook& l, const Rect& r) {
  // The drive k runs from 1 to 13 as the amount goes from 0 to 1. At amount 0.5 it is 4, and an
  // input of 1 gives 0.5 + 0.5 * 0.354 * tanh(4), about 0.68. Amount 0 leaves the straight line.
  const float a = l.amount, k = 1.0f + 12.0f * a * a;
  const float mid = r.centre().x, cy = r.centre().y;
  std::vector<ImVec2> out;
  for (int i = 0; i <= 60; ++i) {
    const float x = 2.0f * static_cast<float>(i) / 60.0f - 1.0f;
    const float g = std::clamp((1.0f - a) * x + a * std::pow(k, -0.75f) * std::tanh(k * x), -1.1f, 1.1f);
    out.push_back({mid + 0.45f * r.width() * x, cy - 0.42f * r.height() * g});
  }
  return out;
}

std::vector<ImVec2> retro_digital_picture(const RetroLook& l, const Rect& r) {
  const int n = whole_pixels(r);
  if (n == 0) return {};
  const float a = l.amount, cy = r.centre().y;
  // How many of the 96 steps one sample is held: 4 at 12000 Hz, never under 1. The 100 Hz floor
  // guards the division.
  const float hold = std::max(1.0f, 48000.0f / std::max(l.rate_hz, 100.0f));
  // Levels per unit. With 3 bits q is 4, so the sine's peak of 0.9 becomes round(3.6) / 4 = 1.0.
  const float q = std::exp2(l.bits - 1.0f);
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float e = 96.0f * static_cast<float>(i) / static_cast<float>(n);
    const float held = std::floor(e / hold) * hold;
    const float o = std::round(0.9f * std::sin(kTwoPi * held / 48.0f) * q) / q;
    const float y = o * a + (1.0f - a) * 0.9f * std::sin(kTwoPi * e / 48.0f);
    out.push_back({r.min.x + static_cast<float>(i), cy - 0.45f * r.height() * y});
  }
  return out;
}

std::vector<ImVec2> retro_magnetic_picture(const RetroLook& l, const Rect& r) {
  const int n = whole_pixels(r);
  if (n == 0) return {};
  const float a = l.amount, cy = r.centre().y;
  // Amount 1 gives a 4 dB bump at 85 Hz and moves the low-pass from 20 kHz down to 9 kHz; amount 0
  // gives no bump.
  const ResponseBand bands[] = {{85.0f, 1.1f, static_cast<std::uint8_t>(BiquadKind::Peak), 4.0f * a},
                                {20000.0f * std::pow(0.45f, a), 0.6f, static_cast<std::uint8_t>(BiquadKind::LowPass),
                                 0.0f}};
  std::vector<float> xs(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) xs[static_cast<std::size_t>(i)] = r.min.x + static_cast<float>(i);
  // The axis is n whole pixels wide, not the rect's full width, so the first and last x fall
  // exactly on 20 Hz and 20 kHz.
  const FreqAxis axis{{r.min, {r.min.x + static_cast<float>(n), r.max.y}}, 20.0, 20000.0};
  const std::vector<float> db = response_curve_db(bands, 48000.0f, axis, xs);
  std::vector<ImVec2> out;
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i)
    out.push_back({xs[i], cy - 0.45f * r.height() * std::clamp(db[i] / 12.0f, -1.0f, 1.0f)});
  return out;
}

std::array<Rect, 16> retro_space_bars(float amount, const Rect& r) {
  std::array<Rect, 16> out;
  const float step = r.width() / 16.0f, base = r.max.y - 2.0f;
  // Amount 0 still shows a quarter of the full height. Bar 0 has the whole size, bar 3 about 39 %
  // of it and bar 15 under 1 %.
  const float size = std::min(amount, 1.0f) * 0.75f + 0.25f;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float fi = static_cast<float>(i);
    out[i] = {{r.min.x + fi * step + 1.0f, base - size * std::exp(-fi / 3.2f) * (r.height() - 6.0f)},
              {r.min.x + (fi + 1.0f) * step - 1.0f, base}};
  }
  return out;
}

std::string retro_cents_text(float cents) {
  return (cents < 0.0f ? "-" : "+") + format_fixed(std::fabs(cents), 0) + " ct";
}

std::string_view retro_noise_caption(int noise_type) {
  static constexpr std::string_view kCaptions[] = {"VINYL", "HISS", "HUM 50", "HUM 60"};
  return kCaptions[std::clamp(noise_type, 0, 3)];
}

}  // namespace hm
