#pragma once
// Sothren's panel: input and output spectra, the focus range with two draggable edges, the
// cut per band and the depth limit in one scope; the DEPTH knob and what is cut right now at
// the side; the stereo mode, DELTA, six knobs and the latency line in the strip below.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr std::size_t kSothrenBands = 128;
inline constexpr float kSothrenSideWidth = 170.0f;

// [any-thread] The cut curve's full scale in dB: 1.25 x the depth, at least 7.5.
float sothren_full_scale_db(float depth_db);
// [any-thread] The newest complete frame of 128 band cuts inside the newest 256 tap values
// (oldest first), found from the tap's write count.
std::span<const float> newest_band_frame(std::span<const float> band_raw, std::uint64_t tap_count);
// [any-thread] Shown cuts follow the frame: rising with a 25 ms time constant, falling at most
// 30 dB per second.
void follow_band_cuts(std::span<float> shown, std::span<const float> frame, float dt);
// [any-thread] One point per band hanging down from the plot's top edge, g pixels per dB.
std::vector<ImVec2> cut_curve_points(std::span<const float> shown, float nyquist, const Rect& plot, float g);
// [any-thread] "0.0 dB" below 0.05 dB, else "-{:.1} dB".
std::string cutting_now_text(float reduction_db);
// [any-thread] "LATENCY 21 MS · COMPENSATED" at 48000 Hz: one analysis frame of the device.
std::string sothren_latency_text(double sample_rate);

struct SothrenStrip {
  Rect selector;
  Rect delta;
  std::array<ImVec2, 6> knobs{};
};
// [any-thread] The strip's controls for strip rect T and knob size s.
SothrenStrip sothren_strip_layout(const Rect& strip, float knob_size, bool wide);

// [gui-thread]
void sothren_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
