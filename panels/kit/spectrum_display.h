#pragma once
// The spectrum display of the effect panels: smoothed, log-spaced columns of a scope tap's
// spectrum on a logarithmic frequency axis, and the axis with its grid.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dsp/tap/spectrum.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr std::size_t ANALYZER_SIZE = 8192;

struct FreqAxis {
  Rect rect;
  double min_hz = 20.0;
  double max_hz = 20000.0;

  // [any-thread]
  float x_of(double hz) const;
  // [gui-thread] Decade lines with labels, the multiples between them lighter.
  void draw_grid(ImDrawList* dl) const;
};

// [any-thread] The drag of a frequency handle along the axis: the start value's x moved by the
// pointer's horizontal travel, back through the axis's log mapping.
double freq_axis_drag(const FreqAxis& axis, double start, float dx);

struct FreqGridLine {
  double hz;
  float x;
  bool decade;
  std::optional<std::string> label;
};

// [any-thread] The lines `FreqAxis::draw_grid` draws.
std::vector<FreqGridLine> freq_grid_lines(const FreqAxis& axis);
// [any-thread] "50", "100", "1k", "2.5k", "20k".
std::string freq_label(double hz);

class SpectrumAnalyzer {
 public:
  // [main-thread] All buffers are made here.
  explicit SpectrumAnalyzer(std::size_t size = ANALYZER_SIZE);

  // [gui-thread]
  void analyze(const Tap& tap) { analysis_.analyze(tap); }
  // [gui-thread] Updates and answers the n display columns in dB: fresh taps are analysed
  // and averaged per log-spaced band, tilted around 1 kHz, rising fast and falling at most
  // 26 dB per second; an idle tap freezes for 0.15 s, then sinks to -140 dB.
  const std::vector<float>& spectrum_columns(const Tap& tap, float rate, const FreqAxis& axis, std::size_t n,
                                             float dt, float tilt);
  // [gui-thread] One point per column, the dB value between lo (bottom) and hi (top).
  std::vector<ImVec2> points(const Rect& rect, float lo, float hi) const;

  std::size_t size() const { return analysis_.size(); }
  std::span<const float> magnitudes() const { return analysis_.magnitudes(); }
  std::span<const float> powers() const { return analysis_.powers(); }
  const std::vector<float>& columns() const { return columns_; }

 private:
  TapSpectrum analysis_;
  std::vector<float> columns_;
  std::uint64_t last_count_ = 0;
  float idle_ = 0.0f;
};

}  // namespace hm
