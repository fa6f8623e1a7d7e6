/*
 * Turns sample peaks, a pad's envelope and filter coefficients into screen points. The waveform
 * outline is computed first and then filled and stroked, with the envelope gain already applied to
 * its height. The envelope and equaliser functions only return points and leave the drawing to
 * their caller.
 */
#include "panels/druvon/pad_curves.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "engine/util/numerics.h"
#include "panels/widgets/plots.h"

namespace hm {

// Scales the colour channels along with the alpha, giving premultiplied colour: at alpha 89 a
// channel of 200 becomes about 70.
Rgba faded_colour(Rgba c, std::uint8_t alpha) {
  Rgba out = scale_rgb(c, static_cast<float>(alpha) / 255.0f);
  out.a = alpha;
  return out;
}

WaveformOutline waveform_outline(const Rect& r, std::span<const std::pair<float, float>> peaks, float scale,
                                 bool reversed, PadGainFn gain, const PadEnvelope& envelope) {
  WaveformOutline out;
  const std::size_t P = peaks.size();
  if (P < 2) return out;
  // About one column per pixel. The lower bound of 2 keeps n - 1 from being zero below, and fmax
  // turns a NaN width into 0.
  const std::size_t n = std::clamp<std::size_t>(saturating_cast<std::size_t>(std::fmax(r.width(), 0.0f)), 2, 1600);
  out.top.reserve(n);
  out.bottom.reserve(n);
  const float mid = r.centre().y, half = r.height() * 0.5f * 0.94f;
  const auto pairs = static_cast<float>(P);
  for (std::size_t j = 0; j < n; ++j) {
    const float t0 = static_cast<float>(j) / static_cast<float>(n - 1);
    const float t1 = static_cast<float>(j + 1) / static_cast<float>(n);
    // With 1000 peaks and 101 columns, column 50 starts at peak 500 and ends before 505. In the
    // last column t0 is 1, so the cap to P - 1 keeps the index in range.
    const std::size_t first = std::min(saturating_cast<std::size_t>(t0 * pairs), P - 1);
    std::size_t end = saturating_cast<std::size_t>(std::ceil(t1 * pairs));
    // With fewer peaks than columns a span can come out empty; it then takes one peak, so
    // neighbouring columns repeat it.
    if (end <= first) end = first + 1;
    end = std::min(end, P);
    // The band always holds the centre line, so silence is a flat line; NaN values drop out.
    float lo = 0.0f, hi = 0.0f;
    for (std::size_t i = first; i < end; ++i) {
      // Only the peaks are read backwards; the gain below still runs from left to right.
      const auto& [low, high] = peaks[reversed ? P - 1 - i : i];
      lo = std::fmin(lo, low);
      hi = std::fmax(hi, high);
    }
    const float k = gain(envelope, t0) * scale;
    const float x = r.min.x + t0 * r.width();
    out.top.push_back({x, mid - std::fmin(hi * k, 1.0f) * half});
    out.bottom.push_back({x, mid - std::fmax(lo * k, -1.0f) * half});
  }
  return out;
}

void draw_waveform_peaks(ImDrawList* dl, const Rect& r, std::span<const std::pair<float, float>> peaks, float scale,
                         bool reversed, PadGainFn gain, const PadEnvelope& envelope, Rgba colour) {
  const WaveformOutline o = waveform_outline(r, peaks, scale, reversed, gain, envelope);
  if (o.top.empty()) return;
  fill_between_curves(dl, o.top, o.bottom, faded_colour(colour, 89));
  if (colour == Rgba{}) return;
  for (const auto* line : {&o.top, &o.bottom})
    dl->AddPolyline(line->data(), static_cast<int>(line->size()), im(colour), ImDrawFlags_None, 1.0f);
}

std::array<ImVec2, kEnvelopePoints> envelope_curve_points(const Rect& r, const PadEnvelope& envelope) {
  std::array<ImVec2, kEnvelopePoints> out;
  for (std::size_t i = 0; i < kEnvelopePoints; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(kEnvelopePoints - 1);
    const float level = pad_envelope_gain(envelope, u);
    // Level 1 lies on the top edge and level 0 at 47 percent of the height, so the curve stays in
    // the upper half.
    out[i] = {r.min.x + u * r.width(), r.min.y + (1.0f - level) * r.height() * 0.47f};
  }
  return out;
}

std::vector<ImVec2> eq_response_points(const Rect& plot, const FreqAxis& axis, std::span<const BiquadCoeffs> sections,
                                       std::size_t n, float range_db, float scale_db) {
  std::vector<ImVec2> out;
  if (n == 0) return out;
  out.reserve(n + 1);
  const double ax0 = axis.rect.min.x, aw = axis.rect.width();
  const float mid = plot.centre().y, half = plot.height() * 0.5f - 6.0f;
  for (std::size_t i = 0; i <= n; ++i) {
    const float x = plot.min.x + 2.0f + static_cast<float>(i) / static_cast<float>(n) * (plot.width() - 4.0f);
    // The axis is logarithmic: halfway between 20 and 20000 Hz lies about 632 Hz.
    const double f = axis.min_hz * std::pow(axis.max_hz / axis.min_hz, (static_cast<double>(x) - ax0) / aw);
    // The rate is fixed, so the curve is true only for coefficients computed for 48000 Hz.
    const double w = 2.0 * std::numbers::pi * f / 48000.0;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    float db = 0.0f;
    for (const BiquadCoeffs& k : sections) {
      const std::complex<double> num = static_cast<double>(k.b0) + static_cast<double>(k.b1) * z1 +
                                       static_cast<double>(k.b2) * z2;
      const std::complex<double> den = 1.0 + static_cast<double>(k.a1) * z1 + static_cast<double>(k.a2) * z2;
      // std::norm is the squared magnitude, hence 10 and not 20. The floor limits one section to
      // -120 dB and keeps log10 away from zero; sections in series add up in dB.
      db += static_cast<float>(10.0 * std::log10(std::fmax(std::norm(num) / std::norm(den), 1e-12)));
    }
    db = std::clamp(db, -range_db, range_db);
    // A gain of scale_db lands 6 px inside the plot's top edge, and 0 dB on its centre line.
    out.push_back({x, mid - half * db / scale_db});
  }
  return out;
}

}  // namespace hm
