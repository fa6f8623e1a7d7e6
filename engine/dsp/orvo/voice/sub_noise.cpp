/*
 * Renders a voice's sub oscillator and noise source, one block at a time, into the mix buses. The
 * sub reads one wavetable frame with a ramped phase increment. The noise is generated into two
 * local channels, then passes the tone filter and the width control. Both end the same way: pan
 * gains go to the route's buses together with the gains of the previous block, which are then
 * replaced for the next one. Phases, filter memories and gains live in the state structs, so
 * blocks must be rendered in order.
 */
#include "engine/dsp/orvo/voice/sub_noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/voice/voice_context.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

inline float draw(std::uint32_t& g) {
  g = orvo_xorshift(g);
  return orvo_random_unit(g);
}

// One-pole coefficient of a corner frequency, held below 0.45 of the rate.
float one_pole(float hz, float rate) {
  return 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * std::min(hz, 0.45f * rate) / rate);
}

}  // namespace

void OrvoNoiseState::seed(std::uint32_t v) {
  *this = OrvoNoiseState{};
  // Zero is a fixed point of the xorshift, so a zero seed would leave the channel stuck; setting
  // bit 0 rules that out.
  generator[0] = v | 1u;
  // A second, unrelated stream from the same value; bit 0 of the constant keeps it non-zero.
  generator[1] = (std::rotl(v * 0x9E3779B9u, 13) & ~1u) ^ 0x5BD1E995u;
}

std::size_t orvo_sub_frame(double raw_shape, const Wavetable& table) {
  const std::size_t last = table.frames == 0 ? 0 : static_cast<std::size_t>(table.frames - 1);
  return std::min({saturating_cast<std::size_t>(raw_shape), std::size_t{3}, last});
}

void orvo_sub_render(OrvoSubState& st, const Wavetable& table, const OrvoSubSettings& s,
                     float sample_rate, bool first, std::size_t n, OrvoMixBuses& buses) {
  n = std::min(n, kOrvoMaxBlock);
  if (n == 0 || table.frames == 0) return;
  const std::uint32_t inc = orvo_phase_increment(s.freq, sample_rate);
  const std::uint32_t start = first ? inc : st.increment;
  st.increment = inc;
  // A phase cycle is 2^32, so the scaled increment is in cycles per sample.
  const std::size_t level = orvo_mip_level(static_cast<float>(inc) * 0x1p-32f);
  const float* frame = table.frame(level, orvo_sub_frame(static_cast<double>(s.shape), table));
  float mono[kOrvoMaxBlock];
  st.phase = orvo_read_ramped(frame, st.phase, start, inc, n, mono);
  const auto g = orvo_pan_gains(s.level, s.pan);
  orvo_route_add(buses, s.route, mono, mono, n, first ? g : st.gains, g);
  st.gains = g;
}

void orvo_sub_advance(OrvoSubState& st, float freq, float sample_rate, std::size_t n) {
  // Unsigned overflow drops whole cycles and leaves the phase within the cycle.
  st.phase += static_cast<std::uint32_t>(n) * orvo_phase_increment(freq, sample_rate);
}

void orvo_noise_render(OrvoNoiseState& st, const OrvoNoiseSettings& s, float sample_rate, bool first,
                       std::size_t n, OrvoMixBuses& buses) {
  n = std::min(n, kOrvoMaxBlock);
  if (n == 0) return;
  float out[2][kOrvoMaxBlock];
  const auto type = static_cast<OrvoNoiseType>(std::min<std::uint64_t>(s.type, 3));
  if (type == OrvoNoiseType::digital) {
    // At pitch 69 the clock ticks 440 * 16 = 7040 times a second, a step of about 0.147 at 48 kHz.
    // The cap at 1 means one tick per sample at most, so the single subtraction below is enough to
    // bring the clock back under 1.
    const float step = std::min(
        440.0f * std::exp2((s.pitch - 69.0f) / 12.0f) * 16.0f / sample_rate, 1.0f);
    for (std::size_t k = 0; k < n; ++k) {
      st.clock += step;
      if (st.clock >= 1.0f) {
        st.clock -= 1.0f;
        for (std::size_t c = 0; c < 2; ++c) st.held[c] = 0.7f * draw(st.generator[c]);
      }
      out[0][k] = st.held[0];
      out[1][k] = st.held[1];
    }
  } else {
    for (std::size_t c = 0; c < 2; ++c) {
      std::uint32_t& g = st.generator[c];
      float* o = out[c];
      switch (type) {
        case OrvoNoiseType::white:
          for (std::size_t k = 0; k < n; ++k) o[k] = 0.7f * draw(g);
          break;
        case OrvoNoiseType::pink: {
          auto& b = st.pink[c];
          for (std::size_t k = 0; k < n; ++k) {
            const float w = draw(g);
            b[0] = 0.99765f * b[0] + 0.0990460f * w;
            b[1] = 0.963f * b[1] + 0.2965164f * w;
            b[2] = 0.57f * b[2] + 1.0526913f * w;
            o[k] = (b[0] + b[1] + b[2] + 0.1848f * w) * 0.22f;
          }
          break;
        }
        default: {
          float y = st.brown[c];
          for (std::size_t k = 0; k < n; ++k) {
            // The factor 0.997 leaks the running sum towards zero, so it cannot drift without
            // bound.
            y = (y + 0.045f * draw(g)) * 0.997f;
            o[k] = 2.6f * y;
          }
          st.brown[c] = y;
          break;
        }
      }
    }
  }

  if (std::fabs(s.color) > 0.01f) {
    const bool dark = s.color < 0.0f;
    // Dark corners fall from 18000 Hz near 0 to 200 Hz at -1; thin ones rise from 40 Hz to 9000 Hz
    // at 1.
    const float a = dark ? one_pole(18000.0f * std::pow(90.0f, s.color), sample_rate)
                         : one_pole(40.0f * std::pow(225.0f, s.color), sample_rate);
    for (std::size_t c = 0; c < 2; ++c) {
      float y = st.tone[c];
      for (std::size_t k = 0; k < n; ++k) {
        y += (out[c][k] - y) * a;
        out[c][k] = dark ? y : out[c][k] - y;
      }
      st.tone[c] = flush_tiny(y);
    }
  }

  // Only the right channel moves, towards the left: at width 0.5, left 0.4 and right -0.2 give a
  // right of 0.1.
  if (s.width < 0.999f)
    for (std::size_t k = 0; k < n; ++k) out[1][k] = out[0][k] + (out[1][k] - out[0][k]) * s.width;

  const auto g = orvo_pan_gains(s.level, s.pan);
  orvo_route_add(buses, s.route, out[0], out[1], n, first ? g : st.gains, g);
  st.gains = g;
}

}  // namespace hm
