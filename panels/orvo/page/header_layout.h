#pragma once
// The sums of the Orvo editor's header: compact and wide sizes, where the header strip lies, the
// preset name box's width, the output meters and the voice dots.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] the compact body and header below 780 x 430 points.
bool orvo_is_compact(float width, float height);

struct OrvoHeaderLayout {
  bool compact = false;
  bool wide = false;  // not compact, header wider than 1180
  float margin = 10.0f;
  float height = 36.0f;
  float x0 = 0.0f, x1 = 0.0f, top = 0.0f, bottom = 0.0f, cy = 0.0f;
  float width = 0.0f;        // x1 - x0
  float mode_width = 132.0f;  // the Poly / Mono / Legato switch
  float views_width = 230.0f;
};

// [any-thread]
OrvoHeaderLayout orvo_header_layout(const Rect& panel);

// [any-thread] the preset name box's width when it starts at x.
float orvo_name_box_width(const OrvoHeaderLayout& h, float x);

// [any-thread] the factory index a stepper click goes to (direction -1 or +1), wrapping; the first
// preset when the loaded one is not a factory preset; none for an empty list.
std::optional<std::size_t> orvo_preset_step(std::span<const std::string_view> names, std::string_view loaded,
                                            int direction);

// [any-thread] an output meter's fill 0..1 over -48..0 dBFS.
float orvo_meter_level(float peak);
// [any-thread]
Rgba orvo_meter_colour(float peak);
// [any-thread] the held peak: the value read, or the older one decayed when larger.
float orvo_decay_peak(float held, float read, float factor);

// [any-thread] how many voice dots the header shows for the `voices` parameter: 1 to 16.
int orvo_voice_dots(double voices);

}  // namespace hm
