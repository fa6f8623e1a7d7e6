#pragma once
// The Voice Shifter's panel: the sung and the shifted pitch on a note grid that follows the
// voice, the voice's spectral envelope and harmonics before and after the formant shift, hero
// knobs for pitch and formant with a plain-word reading of each, and a strip with the
// quantize and robot switches, the robot note or the key in use, live/mix, three knobs and the
// latency note.
#include <imgui.h>

#include <span>
#include <string>

#include "engine/commands/command.h"
#include "panels/fx/vocal_rhythm/voice_panel_state.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr float kVoiceSideWidth = 250.0f;

// [any-thread] The pitch knob's text: "ROBOT A" with robot on, else "0 st" near zero, else the
// shift with its sign and one decimal ("-0.0 st" for -0.04).
std::string voice_pitch_text(double pitch_st, bool robot, int robot_note);
// [any-thread] The formant knob's text, read as the pitch's without robot.
std::string voice_formant_text(double formant_st);
// [any-thread] The robot note a command context holds: rounded, 9 when missing, 0..11.
int voice_robot_note(const CommandContext& command);
// [any-thread] The strip's latency note for a command context at a sample rate.
std::string voice_latency_text(const CommandContext& command, double sample_rate);
// [any-thread] The level in dB of the pictured voice's spectral envelope at a frequency.
float voice_envelope_db(double hz);

// The pitch view's range in note numbers after a frame's update.
struct VoiceView {
  float lo = 0.0f;
  float hi = 0.0f;
};
// [any-thread] Moves the stored view toward the voice in both histories (values above 1 count)
// by at most a quarter of the way per frame; without a voice an unset view starts around the
// shift of a typical voice and a set one stays.
VoiceView follow_voice_view(VoicePanelState& state, std::span<const float> sung, std::span<const float> out,
                            double pitch_st, float dt);

// [gui-thread] Draws idle meters until the device runs.
void voice_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
