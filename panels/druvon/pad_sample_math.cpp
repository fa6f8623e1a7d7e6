// The arithmetic of the pad sample view and the pad EQ graph, apart from their drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/dsp/druvon/rows.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/util/number_text.h"
#include "panels/druvon/pad_eq_graph.h"
#include "panels/druvon/pad_sample_view.h"

namespace hm {

// Works in two time scales: the envelope's times are in playing time, while the start, end and
// shown span are in the recording's time, which passes `ratio` times as fast.
PadSampleSpan pad_sample_span(const PadValues& v, double length_s, std::size_t peaks) {
  PadSampleSpan s;
  // Row 2 counts semitones and row 3 cents: 12 and 0 give a ratio of 2, -12 and 0 give 0.5.
  s.ratio = std::exp2((static_cast<float>(v[2]) + static_cast<float>(v[3]) / 100.0f) / 12.0f);
  s.start_s = static_cast<float>(v[4]) / 1000.0f;
  PadEnvelope& e = s.envelope;
  e.ratio = s.ratio;
  e.attack_s = static_cast<float>(v[5]) / 1000.0f;
  e.hold_s = static_cast<float>(v[6]) / 1000.0f;
  e.decay_s = v[7] >= 9999.5 ? std::numeric_limits<float>::infinity() : static_cast<float>(v[7]) / 1000.0f;
  const auto len = static_cast<float>(length_s);
  // The decay is followed to 1.15 times its length, by which point the gain is below a thousandth.
  // With no start offset, attack or hold, a 0.2 s decay at ratio 2 uses 0.46 s of the recording.
  s.end_s = std::isinf(e.decay_s) ? len
                                  : std::fmin(len, s.start_s + (e.attack_s + e.hold_s + 1.15f * e.decay_s) * s.ratio);
  const auto p = static_cast<float>(peaks);
  // A share taken as at least 5 %, so a short envelope still shows some of the hit.
  const float share = std::fmin(std::fmax(s.end_s / len, 0.05f), 1.0f);
  // Rounded up to whole peak pairs and held to at least two where there are that many. The count
  // stays within `peaks`, which the view needs when it cuts its span; no peaks give 0.
  const auto cols = static_cast<std::size_t>(std::ceil(p * share));
  s.columns = std::clamp(cols, std::min<std::size_t>(peaks, 2), std::max<std::size_t>(peaks, 2));
  // Taken back from the whole columns, not from `end_s`, so the time axis matches the pairs drawn:
  // 100 of 400 pairs of a 1 s hit are 0.25 s.
  e.shown_s = peaks == 0 ? 0.0f : len * static_cast<float>(s.columns) / p;
  e.start_frac = e.shown_s > 0.0f ? std::clamp(s.start_s / e.shown_s, 0.0f, 1.0f) : 0.0f;
  return s;
}

float pad_envelope_gain(const PadEnvelope& e, float u) {
  if (e.start_frac > u) return 0.0f;
  const float t = (u - e.start_frac) * e.shown_s / e.ratio;
  const float a = e.attack_s > 0.0f ? std::fmin(t / e.attack_s, 1.0f) : 1.0f;
  const float d = t - e.attack_s - e.hold_s;
  // The constant is ln 1000, so the gain is down 60 dB once `d` reaches the decay time. An
  // infinite decay skips this and holds the attack's level.
  if (d > 0.0f && std::isfinite(e.decay_s)) return a * std::exp(-6.9078f * d / e.decay_s);
  return a;
}

float unit_gain(const PadEnvelope&, float) { return 1.0f; }

float pad_time_tick_step(float shown_s) {
  for (const float step : {0.01f, 0.025f, 0.05f, 0.1f, 0.25f, 0.5f, 1.0f, 2.0f})
    if (shown_s / step <= 9.0f) return step;
  return 5.0f;
}

std::string sounding_text(float ms) {
  if (ms >= 1000.0f) return format_fixed(ms / 1000.0f, 2) + " s";
  if (ms >= 100.0f) return format_fixed(ms, 0) + " ms";
  return format_fixed(ms, 1) + " ms";
}

std::span<const PadEqBand> pad_eq_bands() {
  static constexpr std::array<PadEqBand, 4> kBands = {
      PadEqBand{"Low shelf", 20, 21, static_cast<std::uint8_t>(BiquadKind::LowShelf), std::nullopt},
      PadEqBand{"Bell 1", 22, 23, static_cast<std::uint8_t>(BiquadKind::Peak), 24},
      PadEqBand{"Bell 2", 25, 26, static_cast<std::uint8_t>(BiquadKind::Peak), 27},
      PadEqBand{"High shelf", 28, 29, static_cast<std::uint8_t>(BiquadKind::HighShelf), std::nullopt}};
  return kBands;
}

// Packs a frequency and a gain into one number for a drag to carry: 440 Hz at -3.5 dB becomes
// 440046.5. Unpacking works while the gain plus 50 stays within 0 to below 1000; a fraction of a
// hertz is dropped.
double eq_handle_value(double freq_hz, double gain_db) { return 1000.0 * std::floor(freq_hz) + (gain_db + 50.0); }
double eq_handle_freq(double value) { return std::floor(value / 1000.0); }
double eq_handle_gain(double value) { return value - 1000.0 * std::floor(value / 1000.0) - 50.0; }
double eq_handle_sent_gain(double value) { return std::round(eq_handle_gain(value) * 10.0) / 10.0; }

FreqAxis pad_eq_axis(const Rect& plot) {
  return {{{plot.min.x + 2.0f, plot.min.y}, {plot.max.x - 2.0f, plot.max.y}}, 16.0, 24000.0};
}

// A gain of 18 dB ends 6 px short of the plot's edge. `eq_handle_drag` uses the same 18 and 6, so
// the handle keeps pace with the pointer.
float pad_eq_gain_y(const Rect& plot, double gain_db) {
  const float half = plot.height() / 2.0f - 6.0f;
  return plot.centre().y - static_cast<float>(gain_db / 18.0) * half;
}

double eq_handle_drag(const Rect& plot, const PadEqBand& band, double start, float dx, float dy, bool fine) {
  const FreqAxis axis = pad_eq_axis(plot);
  const double k = fine ? 0.25 : 1.0;
  const double width = std::max(axis.rect.width(), 1.0f);
  const double at = axis.x_of(eq_handle_freq(start)) - axis.rect.min.x;
  const ParamSpec& f_row = PadParamTable[band.freq_row];
  const ParamSpec& g_row = PadParamTable[band.gain_row];
  // Equal pixel steps multiply the frequency by equal factors: halfway across, 16 Hz to 24 kHz
  // gives about 620 Hz. Rounding to whole hertz suits the packing.
  const double f = std::round(std::clamp(axis.min_hz * std::pow(axis.max_hz / axis.min_hz, (k * dx + at) / width),
                                         f_row.min, f_row.max));
  const double half = std::max(plot.height() / 2.0 - 6.0, 1.0);
  // Screen y grows downwards, so a drag up raises the gain. On a plot 112 px high `half` is 50,
  // and 25 px up adds 9 dB, or 2.25 dB when fine.
  const double g = std::clamp(eq_handle_gain(start) - 18.0 * k * dy / half, g_row.min, g_row.max);
  return eq_handle_value(f, g);
}

}  // namespace hm
