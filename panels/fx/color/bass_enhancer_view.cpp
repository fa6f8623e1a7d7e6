/*
 * Works out the bass panel's numbers without drawing or keeping state: axis positions, harmonic
 * levels, bar heights and the meter's fall and text.
 */
#include "panels/fx/color/bass_enhancer_view.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/biquad.h"
#include "engine/util/number_text.h"
#include "panels/kit/curves.h"

namespace hm {

float bass_axis_x(const Rect& q, double hz) {
  // The axis spans two decades, hence log(100): 200 Hz lands in the middle. Frequencies under 20
  // Hz fall left of q, and the floor of 1 Hz keeps the logarithm finite.
  return q.min.x + static_cast<float>(std::log(std::max(hz, 1.0) / 20.0) / std::log(100.0)) * q.width();
}

std::vector<ImVec2> bass_harmonic_bars(float freq, float harmonics, float bass_db, float sample_rate) {
  // A crossover of 100 Hz gives a note of 55 Hz and harmonics at 110, 165 and 220 Hz.
  const float note = std::max(0.55f * freq, 25.0f);
  std::vector<ImVec2> out{{note, bass_db - 6.0f}};
  // The device runs each of its harmonic filters twice in series.
  const auto hp = static_cast<std::uint8_t>(BiquadKind::HighPass), lp = static_cast<std::uint8_t>(BiquadKind::LowPass);
  const ResponseBand band[] = {{freq, 0.70710677f, hp, 0.0f}, {freq, 0.70710677f, hp, 0.0f},
                               {6.0f * freq, 0.70710677f, lp, 0.0f}, {6.0f * freq, 0.70710677f, lp, 0.0f}};
  constexpr float kWeights[] = {0.9f, 0.55f, 0.25f};
  for (int n = 2; n <= 4; ++n) {
    const float t = kWeights[n - 2] * 0.5f * harmonics * 1.3f;
    const float hz = static_cast<float>(n) * note;
    // The test also keeps zero out of the logarithm when harmonics is 0.
    const float level = t <= 1e-4f ? -120.0f : 20.0f * std::log10(t) + response_db_at(band, sample_rate, hz);
    out.push_back({hz, level});
  }
  return out;
}

float bass_bar_top(const Rect& d, float level_db) {
  const float h = std::clamp((level_db + 54.0f) / 54.0f, 0.0f, 1.0f);
  return d.max.y - 16.0f - h * (d.height() - 59.0f);
}

float next_held_level(float held_db, float level_db) {
  return level_db > held_db ? level_db : held_db + (level_db - held_db) * 0.08f;
}

std::string bass_meter_text(float held_db, bool live) {
  return live && held_db > -60.0f ? format_fixed(held_db, 0) : std::string("\xE2\x80\x94");
}

}  // namespace hm
