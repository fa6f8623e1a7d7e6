/*
 * Pure arithmetic for the header: the layout is computed once from the panel rectangle, and the
 * name box width is then derived from it.
 */
#include "panels/orvo/page/header_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

bool orvo_is_compact(float width, float height) { return height < 430.0f || width < 780.0f; }

OrvoHeaderLayout orvo_header_layout(const Rect& panel) {
  OrvoHeaderLayout h;
  h.compact = orvo_is_compact(panel.width(), panel.height());
  h.margin = h.compact ? 6.0f : 10.0f;
  h.height = h.compact ? 28.0f : 36.0f;
  h.x0 = panel.min.x + h.margin;
  h.x1 = panel.max.x - h.margin;
  h.top = panel.min.y + h.margin;
  h.bottom = h.top + h.height;
  h.cy = (h.top + h.bottom) / 2.0f;
  h.width = h.x1 - h.x0;
  h.wide = !h.compact && h.width > 1180.0f;
  h.mode_width = h.wide ? 168.0f : 132.0f;
  h.views_width = h.wide ? 320.0f : 230.0f;
  return h;
}

float orvo_name_box_width(const OrvoHeaderLayout& h, float x) {
  // std::clamp would pass NaN through, so NaN falls back to the lower bound.
  const auto clamped = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
  if (h.compact) return clamped(h.x1 - x - 100.0f, 90.0f, 260.0f);
  const float r = h.width > 1180.0f ? 300.0f : 70.0f;
  // Subtracts what follows the box: at width 1000 that is 470 plus 80, so 750 points right of x
  // give a box of 200.
  return clamped(h.x1 - x - (20.0f + h.mode_width + h.views_width + 18.0f + r) - 80.0f, 120.0f, 250.0f);
}

std::optional<std::size_t> orvo_preset_step(std::span<const std::string_view> names, std::string_view loaded,
                                            int direction) {
  if (names.empty()) return std::nullopt;
  const std::size_t n = names.size();
  const auto it = std::find(names.begin(), names.end(), loaded);
  if (it == names.end()) return 0;
  const auto found = static_cast<std::size_t>(it - names.begin());
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: from 0 of 5,
  // back goes to 4.
  return direction < 0 ? (found + n - 1) % n : (found + 1) % n;
}

float orvo_meter_level(float peak) {
  // The floor avoids the logarithm of zero. A peak of 0.5 is about -6 dB and fills 0.875.
  return std::clamp((48.0f + 20.0f * std::log10(std::max(peak, 1e-7f))) / 48.0f, 0.0f, 1.0f);
}

Rgba orvo_meter_colour(float peak) {
  if (peak > 0.9f) return rgb(0xFF8F84);
  if (peak > 0.5f) return rgb(0xD6E6FF);
  return rgb(0x38E2C4);
}

float orvo_decay_peak(float held, float read, float factor) {
  const float decayed = held * factor;
  return std::isnan(decayed) ? read : std::max(read, decayed);
}

// Saturating before the clamp keeps huge values from overflowing int.
int orvo_voice_dots(double voices) { return std::clamp(saturating_cast<int>(voices), 1, 16); }

}  // namespace hm
