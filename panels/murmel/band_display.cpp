/*
 * Computes and paints the vocoder's band columns. update_band_levels must run before
 * draw_band_display in a frame, because it turns raw tap blocks into the smoothed levels and echo
 * rows that the painter only reads. Band count, colours and axis positions come from small pure
 * helpers, so the grid and the columns share one logarithmic mapping. The smoothed levels live in
 * the caller's VocoderPanelState and carry over between frames, while the echoes are rebuilt on
 * each update.
 */
#include "panels/murmel/band_display.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/murmel/murmel_text.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kWell = rgb(0x0C111D);
constexpr Rgba kOutline = rgb(0x1A2233);
constexpr Rgba kSplit = rgb(0x2A364D);
constexpr Rgba kCaption = rgb(0x566176);
constexpr Rgba kVoice = rgb(0xB9C4D8);

int alpha_of(float amount) { return static_cast<int>(std::clamp(amount * 255.0f, 0.0f, 255.0f)); }

// Position on a log axis: 900 Hz between 90 and 9000 gives 0.5. The clamp lets a shifted column
// slide up to 8% past either end, but no further. Both limits must be positive and different.
float axis_t(double low, double high, double hz) {
  return static_cast<float>(std::clamp(std::log(hz / low) / std::log(high / low), -0.08, 1.08));
}

std::string grid_label(int hz) { return hz < 1000 ? std::to_string(hz) : std::to_string(hz / 1000) + "k"; }

}  // namespace

// An amplitude of 0.1 is -20 dB, which gives 40 / 60, about 0.67. The 1e-6 floor keeps the
// logarithm finite at zero.
float display_level(float x) { return std::clamp((60.0f + 20.0f * std::log10(std::max(x, 1e-6f))) / 60.0f, 0.0f, 1.0f); }

float smoothed_level(float stored, float level, float dt) {
  if (level > stored) return level;
  // At 60 frames a second a falling level covers about 23% of the distance per frame. Capping the
  // factor at 1 stops a long frame from overshooting the target.
  return stored + std::min(14.0f * dt, 1.0f) * (level - stored);
}

std::size_t band_count(const TapSet* taps, double bands) {
  const float r0 = taps ? taps->value(0) : 0.0f;
  // A first meter value of 8 or more is taken as the running device's own count and overrides the
  // parameter; below that, the parameter is rounded and held within 8 to 32.
  if (taps && r0 >= 8.0f) return std::min<std::size_t>(saturating_cast<std::size_t>(r0), kMaxBands);
  const std::size_t floor_n = taps ? std::clamp<std::size_t>(saturating_cast<std::size_t>(r0), 8, kMaxBands) : 8;
  const std::size_t wanted = round_to<std::size_t>(std::max(bands, 0.0));
  return std::min(std::max(wanted, floor_n), kMaxBands);
}

Rgba band_gradient(float t) {
  static constexpr Rgba kStops[] = {rgb(0x7B61F2), rgb(0xD96AD8), rgb(0xF09AB4), rgb(0x6FE3CC)};
  const float c = 3.0f * std::min(t, 1.0f);
  // Capping the segment at 2 makes t = 1 the end of the last segment rather than a read past the
  // stops. For t = 0.5, c is 1.5, so the colour lies halfway between the second and third stops.
  const int k = std::min(floor_to<int>(c), 2);
  const float f = c - static_cast<float>(k);
  const Rgba a = kStops[std::max(k, 0)], b = kStops[std::max(k, 0) + 1];
  auto mix = [f](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::clamp(std::round(x + (static_cast<float>(y) - x) * f), 0.0f, 255.0f));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

void update_band_levels(VocoderPanelState& s, const TapSet* taps, std::size_t n, float dt, EchoRows& echoes) {
  // Cleared before the early return, so missing taps show no echoes; the smoothed levels then stay
  // as they were.
  for (BandLevels& row : echoes) row.fill(0.0f);
  if (!taps || taps->taps.size() < 2) return;
  n = std::min(n, kMaxBands);
  taps->taps[0].latest_blocks(1, s.scratch);
  // The voice levels must be stored before the next read, which reuses the same scratch buffer.
  for (std::size_t i = 0; i < n; ++i) s.voice_levels[i] = smoothed_level(s.voice_levels[i], display_level(s.scratch[i]), dt);
  taps->taps[1].latest_blocks(21, s.scratch);
  for (std::size_t i = 0; i < n; ++i) {
    // Blocks are 32 values wide and run oldest first, so the newest of 21 starts at 20 * 32 = 640.
    // Echo k starts at 512 - 128 * k, which is 4 to 20 blocks earlier.
    s.shaped_levels[i] = smoothed_level(s.shaped_levels[i], display_level(s.scratch[640 + i]), dt);
    for (std::size_t k = 0; k < 5; ++k) echoes[k][i] = display_level(s.scratch[512 - 128 * k + i]);
  }
}

float band_split_y(const Rect& d) {
  const float yt = d.min.y + 8.0f, yb = d.max.y - 16.0f;
  // Rounding and adding 0.5 centres the 1 px line on a pixel row: a display from 0 to 200 gives
  // 85.44, which becomes 85.5.
  return std::round(yt + 0.44f * (yb - yt)) + 0.5f;
}

float band_axis_x(const Rect& d, double low_hz, double high_hz, double hz) {
  const float x0 = d.min.x + 12.0f, wx = d.max.x - 12.0f - x0;
  return x0 + wx * axis_t(low_hz, high_hz, hz);
}

void draw_band_display(ImDrawList* dl, const Rect& d, const BandDisplayInput& in, const VocoderPanelState& s,
                       const EchoRows& echoes) {
  dl->AddRectFilled(d.min, d.max, im(kWell), 4.0f);
  const Rect clip = d.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  const float x0 = d.min.x + 12.0f, wx = d.max.x - 12.0f - x0;
  const float yt = d.min.y + 8.0f, yb = d.max.y - 16.0f;
  const float split = band_split_y(d);
  const float hu = split - yt, hl = yb - split;
  const double low = in.low_hz, high = in.high_hz;

  for (int hz : {100, 200, 500, 1000, 2000, 5000, 10000}) {
    // Leaves out lines within 5% of either limit; for 90 to 9000 Hz, 100 is kept and 10000 is
    // dropped.
    if (!(low * 1.05 < hz && hz < high * 0.95)) continue;
    const float x = std::round(band_axis_x(d, low, high, hz)) + 0.5f;
    dl->AddLine({x, yt}, {x, yb}, im(over_alpha(kOutline, 204)), 1.0f);
    family_text(dl, FontFamily::monospace, {x, d.max.y - 8.0f}, kCentre, grid_label(hz), 8.0f, kCaption);
  }

  const std::size_t n = std::max<std::size_t>(std::min(in.n, kMaxBands), 1);
  const float hw = std::max(wx / static_cast<float>(n) - 2.0f, 2.0f) * 0.5f;
  // Twelve semitones double the frequency, which on a log axis moves each column sideways by the
  // same distance until the axis clamp is reached.
  const double shift = std::exp2(in.formant / 12.0);
  for (std::size_t i = 0; i < n; ++i) {
    // The column sits at its band's geometric centre: two bands over 90 to 9000 Hz are centred
    // near 285 and 2846 Hz.
    const double fc = low * std::pow(high / low, (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    const float x = x0 + wx * axis_t(low, high, fc);
    const float xs = x0 + wx * axis_t(low, high, fc * shift);
    const Rgba colour = band_gradient(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
    const float v = s.voice_levels[i];
    dl->AddRectFilled({x - hw, split - 1.0f - std::max(v * (hu - 4.0f), 1.0f)}, {x + hw, split - 1.0f},
                      im(over_alpha(kVoice, alpha_of(0.55f * v + 0.3f))), 1.0f);
    // Oldest first, so newer echoes and then the live bar paint over it. Each step back starts
    // 0.07 of the lower half further down, and a full fifth echo ends at 0.35 + 0.62 = 0.97 of it.
    for (int k = 5; k >= 1; --k) {
      const float h = echoes[static_cast<std::size_t>(k - 1)][i] * 0.62f * hl;
      if (!(h > 1.5f)) continue;
      const float top = split + 1.0f + static_cast<float>(k) * 0.07f * hl;
      dl->AddRectFilled({xs - hw, top}, {xs + hw, top + h},
                        im(over_alpha(colour, alpha_of(0.085f - 0.012f * static_cast<float>(k - 1)))), 1.0f);
    }
    const float sv = s.shaped_levels[i];
    const float h = sv * 0.62f * hl;
    if (h > 0.5f) {
      dl->AddRectFilled({xs - hw, split + 1.0f}, {xs + hw, split + 1.0f + h}, im(over_alpha(colour, alpha_of(0.45f * sv + 0.55f))),
                        1.0f);
    } else {
      // A near-silent band keeps a dim 2 px stub, so its column stays visible.
      dl->AddRectFilled({xs - hw, split + 1.0f}, {xs + hw, split + 3.0f}, im(over_alpha(colour, 89)));
    }
  }

  dl->AddLine({d.min.x, split}, {d.max.x, split}, im(kSplit), 1.0f);
  murmel_caption(dl, x0, d.min.y + 14.0f, kLeftCentre, "VOICE", over_alpha(kVoice, 178));
  murmel_caption(dl, x0, d.max.y - 26.0f, kLeftCentre, in.sidechain ? "CARRIER INPUT, SHAPED" : "SYNTH, SHAPED",
                 over_alpha(rgb(0xDA6CD6), 229));
  struct Lamp {
    const char* text;
    Rgba colour;
    bool lit;
  };
  const Lamp lamps[] = {{"GATE OPEN", rgb(0x58B98A), in.gate_lit}, {"CONSONANT", rgb(0x6FE3CC), in.consonant_lit}};
  // Lamps are laid out from the right edge inwards; each caption's measured rectangle places its
  // dot and the start of the next lamp.
  float x = d.max.x - 12.0f;
  const float y = d.min.y + 14.0f;
  for (const Lamp& lamp : lamps) {
    const Rect r = murmel_caption(dl, x, y, kRightCentre, lamp.text, lamp.lit ? lamp.colour : kCaption);
    dl->AddCircleFilled({r.min.x - 7.0f, y}, 2.5f, im(lamp.lit ? lamp.colour : kSplit));
    x = r.min.x - 22.0f;
  }
  dl->PopClipRect();
  dl->AddRect(d.min, d.max, im(kOutline), 4.0f, 0, 1.0f);
}

}  // namespace hm
