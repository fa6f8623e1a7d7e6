#pragma once
// What the retro panel draws, worked out apart from the drawing: the six module cards, their
// small pictures of what each module does, and the texts. Pure.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

struct RetroModule {
  std::string_view param, title;
  Rgba color;
};
// The modules in card order: noise, wobble, distort, digital, space, magnetic.
extern const std::array<RetroModule, 6> kRetroModules;

// The values the pictures are drawn from.
struct RetroLook {
  float amount = 0.0f;  // the module's own amount times the master amount
  int noise_type = 0;   // 0 vinyl, 1 hiss, 2 hum 50 Hz, 3 hum 60 Hz
  float wobble_rate_hz = 0.6f;
  float bits = 12.0f;
  float rate_hz = 48000.0f;
};

// [any-thread] Below 0.001 a module shows as off (the device still runs it above 1e-4).
bool retro_module_active(float amount, bool muted);
// [any-thread] The noise type rounded, limited to 0..3.
int retro_noise_type(double value);

// Card k of six across the display with 6 px between them.
struct RetroCard {
  Rect card, picture;
  float knob_size = 0;
};
// [any-thread] `knob` is the knob card layout's knob size.
RetroCard retro_card(const Rect& display, int k, float knob);

// Pictures over the rect r (n = whole pixels of its width).
// [any-thread] n points of seeded noise of the noise type.
std::vector<ImVec2> retro_noise_picture(const RetroLook& l, const Rect& r);
// [any-thread] The wow and flutter pitch over 2.5 s, 4n + 1 points, +-30 cents full height.
std::vector<ImVec2> retro_wobble_picture(const RetroLook& l, const Rect& r);
// [any-thread] The live pitch trace: value i of the newest 160 at x = left + width i / 159.
std::vector<ImVec2> retro_pitch_trace(std::span<const float> cents, const Rect& r);
// [any-thread] The drive stage's curve, 61 points.
std::vector<ImVec2> retro_distort_picture(const RetroLook& l, const Rect& r);
// [any-thread] Two periods of a 48-step sine through the bit and rate reduction, n + 1 points.
std::vector<ImVec2> retro_digital_picture(const RetroLook& l, const Rect& r);
// [any-thread] The head bump and top-end loss over 20 Hz .. 20 kHz, n + 1 points, +-12 dB.
std::vector<ImVec2> retro_magnetic_picture(const RetroLook& l, const Rect& r);
// [any-thread] The 16 bars of the room's decay, drawn every frame.
std::array<Rect, 16> retro_space_bars(float amount, const Rect& r);

// [any-thread] "+3 ct", "-0 ct": rounded, with the sign of the value.
std::string retro_cents_text(float cents);
// [any-thread] The noise knob's caption: "VINYL", "HISS", "HUM 50" or "HUM 60".
std::string_view retro_noise_caption(int noise_type);

}  // namespace hm
