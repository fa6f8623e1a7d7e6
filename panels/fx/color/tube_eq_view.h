#pragma once
// What the tube EQ's panel draws, worked out apart from the drawing: the dB scale of its
// response display, the four filter sections as the device designs them, the cached response
// pictures, the grab handles and the texts. Pure.
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/color/tubeeq.h"
#include "panels/kit/curves.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr double kTubeEqLowHz = 16.0;
inline constexpr double kTubeEqHighHz = 24000.0;

// The display's dB scale: a value v at zero_y - clamp(v, -range - 2, range + 2) x px_per_db.
struct TubeEqScale {
  float range = 6.0f;
  float zero_y = 0.0f;
  float px_per_db = 1.0f;
  float y(float db) const;
};

// [any-thread] 6 dB while the largest gain is at most 4.5, 12 dB up to 10, else 18.
float tube_eq_range_db(const TubeEqSettings& s);
// [any-thread] The scale over plot rect p: the 0 dB line 4 px above its middle.
TubeEqScale tube_eq_scale(const Rect& p, const TubeEqSettings& s);
// [any-thread] The four sections as the device designs them: the two low shelves, the bell and
// the high shelf.
std::array<ResponseBand, 4> tube_eq_bands(const TubeEqSettings& s);
// [any-thread] The x of a frequency on the 16 Hz .. 24 kHz axis over p.
float tube_eq_x(const Rect& p, double hz);

// The cached pictures: 0 the total response, 1 the low shelves, 2 the bell and high shelf, 3 the
// 0 dB line.
// [any-thread] n + 1 points, n = max(16, floor(0.5 x width of p)).
std::vector<ImVec2> tube_eq_picture(int number, const TubeEqSettings& s, float sample_rate, const Rect& p,
                                    const TubeEqScale& scale);

// One grab handle on the total curve.
struct TubeEqHandle {
  std::string_view name;
  double hz;
  std::string_view label;
  float sign;    // +1 follows the pointer up, -1 down
  float factor;  // curve dB per parameter dB
  bool high;     // drawn in the high section's colour
};
// [any-thread] The handles of low boost, low cut, high boost and high cut.
std::array<TubeEqHandle, 4> tube_eq_handles(const TubeEqSettings& s);
// [any-thread] A handle's new value after a pointer move of dy px down since the drag started
// (a quarter with fine); not yet rounded or clamped.
double tube_eq_handle_drag(double start, float dy, bool fine, float px_per_db, const TubeEqHandle& h);

// [any-thread] "BOOST +3.0", "CUT −2.0" (U+2212), "BOOST 0" under 0.05.
std::string grab_handle_label(std::string_view label, double value, float sign);
// [any-thread] The low section's tag, empty when neither gain is above 0.5 dB.
std::string_view tube_eq_low_tag(float boost_db, float cut_db);
// [any-thread] "TUBE 25 %" above 0.01, else "TUBE OFF".
std::string tube_eq_note(double drive);

}  // namespace hm
