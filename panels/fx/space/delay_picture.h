#pragma once
// The delay panel's picture: whole bars of beats, the dry sound at time 0 and one bar per
// repeat of the echo list, above the centre line for the left side and below it for the
// right, as tall as the repeat is loud over 60 dB; later repeats darker as the loop's filters
// narrow their band, a halo for wobble. Built through the space picture cache; the duck
// shading is drawn over it every frame.
#include <imgui.h>

#include <array>
#include <cstdint>

#include "engine/device/params.h"
#include "panels/fx/space/space_cache.h"
#include "panels/theme/draw_list.h"

namespace hm {

// The fourteen delay parameters in catalogue order.
inline constexpr std::array<std::string_view, 14> kDelayParams = {
    "time_ms", "sync", "feedback", "ping_pong", "low_cut", "high_cut", "mix",
    "style", "feel", "saturation", "wobble", "duck", "width", "heads"};

// How much of the time line the repeats need: the repeats down to -60 dB and the whole bars
// that hold them.
struct DelayTimeline {
  int repeats = 1;  // 1..48
  int bars = 1;     // 1..16
};
// [any-thread] From the feedback, the style, `feel` (percent), the delay time and the beat
// (both in seconds).
DelayTimeline delay_timeline(double feedback, unsigned style, double feel, double delay, double beat);

// [any-thread] How dark repeat `repeat` (0 = the first) is drawn, 0..1: how far the loop's
// band from `bottom` to `top` Hz has closed after that many passes.
float echo_darkness(double top, double bottom, std::uint32_t repeat);
// [any-thread] A repeat's colour between the light and the dark shade of the accent.
Rgba echo_color(Rgba accent, float darkness);
// [any-thread] The top of the loop's band: the high cut, or the style's tone when lower.
double echo_band_top(unsigned style, double high_cut, double delay_seconds);

struct DelayPictureInputs {
  std::uint64_t id = 0, key = 0;
  const ParamMap* params = nullptr;  // given when the picture is rebuilt
  int bars = 1;
  double beat = 0.5, span = 2.0, tempo = 120.0, delay = 0.35;
  std::array<double, 14> values{};   // kDelayParams in order
  unsigned style = 0;
  Rgba accent;
  Rect picture, plot;
  float centre = 0, half = 0;
};

// [gui-thread] Appends one bar (its quads and tip caps) to `shapes`; answers its rect.
Rect draw_echo_mark(float half, float centre, ImDrawList* shapes, float x, float level_db, bool left, bool right,
                    Rgba color, float width);
// [gui-thread]
void draw_delay_picture(ImDrawList* dl, const DelayPictureInputs& in);
// [gui-thread] Shades the part of every stored bar that `duck_db` of ducking takes away;
// false without a picture under the id.
bool draw_duck_shading(ImDrawList* dl, std::uint64_t id, float half, float centre, float duck_db);

}  // namespace hm
