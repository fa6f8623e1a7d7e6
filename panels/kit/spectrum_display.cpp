/*
 * Turns a tap's spectrum into smoothed display columns on a logarithmic frequency axis, and lays
 * out that axis with its grid. Each frame, spectrum_columns checks whether the tap has moved on,
 * analyses it, and eases the stored columns towards the new levels. The points function then maps
 * those stored columns to screen positions, so it shows the state of the last update. Columns and
 * axis agree only if both use the same rect and frequency range.
 */
#include "panels/kit/spectrum_display.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr float kFloorDb = -140.0f;
constexpr float kIdleSeconds = 0.15f;
constexpr float kFallDbPerSecond = 26.0f;

}  // namespace

float FreqAxis::x_of(double hz) const {
  return rect.min.x + static_cast<float>(std::log(std::max(hz, 1.0) / min_hz) / std::log(max_hz / min_hz)) *
                          rect.width();
}

// Equal travel multiplies the frequency by an equal factor. On an axis of 20 to 20000 Hz and 300
// px, a drag of 100 px takes 200 Hz to 2000 Hz. The result is not limited to the axis range.
double freq_axis_drag(const FreqAxis& a, double start, float dx) {
  const double x0 = a.rect.min.x, x1 = a.rect.max.x;
  const double x = x0 + (x1 - x0) * std::log(std::max(start, 1.0) / a.min_hz) / std::log(a.max_hz / a.min_hz);
  return a.min_hz * std::pow(a.max_hz / a.min_hz, (x + dx - x0) / (x1 - x0));
}

std::string freq_label(double hz) {
  return hz < 1000.0 ? format_number(hz) : format_number(hz / 1000.0) + "k";
}

std::vector<FreqGridLine> freq_grid_lines(const FreqAxis& a) {
  std::vector<FreqGridLine> out;
  const float width = a.rect.width();
  // A label needs 26 px to the right edge of the plot, so that its text does not run over.
  auto label_fits = [&](double f, float x) { return f >= 20.0 && f <= 20000.0 && x + 26.0f < a.rect.max.x; };
  for (double d : {10.0, 100.0, 1000.0, 10000.0}) {
    // Both bounds are strict, so no line falls on the edges of the plot.
    if (a.min_hz < d && d < a.max_hz) {
      const float x = std::round(a.x_of(d)) + 0.5f;
      FreqGridLine line{d, x, true, std::nullopt};
      if (label_fits(d, x)) line.label = freq_label(d);
      out.push_back(std::move(line));
    }
    for (int j = 2; j <= 9; ++j) {
      const double f = j * d;
      if (!(a.min_hz < f && f < a.max_hz)) continue;
      const float x = std::round(a.x_of(f)) + 0.5f;
      FreqGridLine line{f, x, false, std::nullopt};
      // Labels thin out with the width: the multiples 2 and 5 need 260 px, and 3 needs more than
      // 520 px.
      const bool labelled = ((j == 2 || j == 5) && width >= 260.0f) || (j == 3 && width > 520.0f);
      if (labelled && label_fits(f, x)) line.label = freq_label(f);
      out.push_back(std::move(line));
    }
  }
  return out;
}

void FreqAxis::draw_grid(ImDrawList* dl) const {
  for (const FreqGridLine& line : freq_grid_lines(*this)) {
    dl->AddLine({line.x, rect.min.y}, {line.x, rect.max.y}, im(line.decade ? rgb(0x25282D) : rgb(0x1A1C20)), 1.0f);
    if (line.label) {
      family_text(dl, FontFamily::monospace, {line.x + 3.0f, rect.max.y - 7.0f}, kLeftCentre, *line.label, 8.5f,
                  line.decade ? rgb(0x9AA0A9) : rgb(0x6E757F));
    }
  }
}

SpectrumAnalyzer::SpectrumAnalyzer(std::size_t size) : analysis_(size) {}

const std::vector<float>& SpectrumAnalyzer::spectrum_columns(const Tap& tap, float rate, const FreqAxis& axis,
                                                             std::size_t n, float dt, float tilt) {
  // A changed column count drops the smoothed history and starts again from the floor.
  if (columns_.size() != n) columns_.assign(n, kFloorDb);
  const std::uint64_t count = tap.count();
  if (count != last_count_) {
    idle_ = 0.0f;
    analyze(tap);
  } else {
    // An unchanged count does not mean silence at once, since frames can come faster than audio
    // blocks. Until the idle time runs out, the columns keep moving towards the last spectrum.
    idle_ += dt;
    if (idle_ < kIdleSeconds) analyze(tap);
  }
  last_count_ = count;
  if (n == 0) return columns_;

  // The share of the gap closed in this frame: half at 60 frames per second. The cap at 1 keeps a
  // long frame from overshooting.
  const float rise = std::fmin(30.0f * dt, 1.0f);
  if (idle_ >= kIdleSeconds) {
    // The tilt can push a column below the floor, so such columns rise to it while the others
    // sink.
    for (float& c : columns_) c = c < kFloorDb ? c + (kFloorDb - c) * rise : std::fmax(c - kFallDbPerSecond * dt, kFloorDb);
    return columns_;
  }

  const std::span<const float> mags = magnitudes();
  const std::span<const float> pows = powers();
  const std::size_t half = mags.size();
  if (half == 0) return columns_;
  const double bin = static_cast<double>(rate) / static_cast<double>(analysis_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double fc = axis.min_hz * std::pow(axis.max_hz / axis.min_hz, (static_cast<double>(i) + 0.5) / n);
    // The band around each column's centre spans about a sixth of an octave.
    const double low = 0.944 * fc / bin, high = 1.059 * fc / bin;
    double v;
    // Low bands are narrower than the bins, so the value is interpolated between two neighbours.
    // With 8192 points at 48 kHz a bin is 5.86 Hz, and this applies below about 76 Hz.
    if (high - low < 1.5) {
      const double p = clamp_to(fc / bin, 0.0, static_cast<double>(half) - 1.001);
      const auto k = static_cast<std::size_t>(p);
      v = mags[k] + (p - static_cast<double>(k)) * (mags[std::min(k + 1, half - 1)] - mags[k]);
    } else {
      const std::size_t k0 = std::min(static_cast<std::size_t>(std::floor(low)), half - 1);
      std::size_t k1 = std::min(static_cast<std::size_t>(std::ceil(high)), half);
      // At least one bin stays in the band, which keeps the divisor below from being zero, even
      // for columns past the last bin.
      if (k1 <= k0) k1 = k0 + 1;
      double power = 0.0;
      for (std::size_t k = k0; k < k1; ++k) power += pows[k];
      // The lower limit of 1e-14 corresponds to -140 dB, the same floor as kFloorDb, and avoids
      // the logarithm of zero.
      v = 10.0 * std::log10(std::max(power / static_cast<double>(k1 - k0), 1e-14));
    }
    // The tilt is in dB per octave: with 3, a column at 4 kHz gains 6 dB.
    v += tilt * std::log2(std::max(fc / 1000.0, 0.001));
    float& c = columns_[i];
    const auto target = static_cast<float>(v);
    c = target > c ? c + (target - c) * rise : std::fmax(target, c - kFallDbPerSecond * dt);
  }
  return columns_;
}

std::vector<ImVec2> SpectrumAnalyzer::points(const Rect& rect, float lo, float hi) const {
  std::vector<ImVec2> out;
  const float n = static_cast<float>(std::max<std::size_t>(columns_.size(), 1));
  out.reserve(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // The curve may dip 2 % of the height below the bottom edge but not above the top. `hi` and
    // `lo` must differ.
    const float t = clamp_to((columns_[i] - lo) / (hi - lo), -0.02f, 1.0f);
    out.push_back({rect.min.x + (static_cast<float>(i) + 0.5f) / n * rect.width(), rect.max.y - t * rect.height()});
  }
  return out;
}

}  // namespace hm
