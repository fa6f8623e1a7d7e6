#include "engine/dsp/vocal_rhythm/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dsp/vocal_rhythm/rows.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr std::string_view kNoteSwitches[12] = {"note_c",  "note_cs", "note_d",  "note_ds",
                                                "note_e",  "note_f",  "note_fs", "note_g",
                                                "note_gs", "note_a",  "note_as", "note_b"};
constexpr std::string_view kSettings[VoiceShifter::kTuneParams - 12] = {
    "hard_tune", "voice",  "key",       "scale",     "follow_project", "_pkey",   "_pscale", "speed_ms", "humanize",
    "vibrato",   "amount", "tolerance", "transpose", "detune",         "formant", "mix",     "mode"};

// Values are read as the 32-bit floats the rest of the device computes in.
double f32(const ParamMap& p, std::string_view name, double fallback) {
  return static_cast<double>(param_f32(p, name, fallback));
}

// log cosh v, written so that it neither overflows nor loses the small values.
float log_cosh(float v) {
  const float a = std::fabs(v);
  return a + std::log1p(std::exp(-2.0f * a)) - 0.6931472f;
}

// How long the smoothers take to settle: 20 ms.
constexpr float kSmoothingSeconds = 0.02f;

}  // namespace

float VoiceDriveShaper::process(float w, float g, float norm, float u) {
  const float x = g * w;
  const float d = x - prev;
  const float fx = log_cosh(x);
  // Close to the previous value the difference quotient cancels; its limit is tanh of the mean.
  const float e = std::fabs(d) < 1e-4f ? std::tanh((prev + x) * 0.5f) : (fx - prev_log_cosh) / d;
  prev = x;
  prev_log_cosh = fx;
  return w + u * (norm * e - w);
}

void VoiceDriveShaper::clear() {
  prev = 0.0f;
  prev_log_cosh = log_cosh(0.0f);
}

VoiceShifter::VoiceShifter() : dry_left_(8192, 0.0f), dry_right_(8192, 0.0f) {
  for (std::string_view name : kSettings) tune_params_.emplace(name, 0.0);
  for (std::string_view name : kNoteSwitches) tune_params_.emplace(name, 0.0);
  apply_params(default_param_map(voice_info.params));
}

void VoiceShifter::put(std::string_view name, double value) { tune_params_.find(name)->second = value; }

void VoiceShifter::prepare(float sample_rate, std::size_t max_block) {
  sample_rate_ = sample_rate;
  tune_.prepare(sample_rate, max_block);
  tune_.apply_params(tune_params_);
  latency_ = tune_.latency();
  // 25 ms covers the longest look-ahead with room to spare; one block more so that a block's
  // writes never reach the dry samples it still has to read.
  const std::size_t need = static_cast<std::size_t>(saturating_cast<std::uint64_t>(std::floor(0.025f * sample_rate))) +
                           max_block;
  std::size_t length = 4096;
  while (length < need) length <<= 1;
  dry_left_.assign(length, 0.0f);
  dry_right_.assign(length, 0.0f);
  const float coef = 1.0f - std::exp(-1.0f / std::max(kSmoothingSeconds * sample_rate, 1.0f));
  for (ParamSmoother* s : {&drive_, &mix_, &output_}) s->coef = coef;
  reset();
  settle_next_map_ = true;
}

void VoiceShifter::apply_params(const ParamMap& p) {
  const double pitch = clamp_to(f32(p, "pitch", 0), -12.0, 12.0);
  const bool quantize = f32(p, "quantize", 0) > 0.5;
  const bool robot = f32(p, "robot", 0) > 0.5;
  if (p.find(std::string_view("_pkey")) != p.end()) {
    project_key_ = f32(p, "_pkey", -1);
    project_scale_ = f32(p, "_pscale", 2);
  }
  put("_pkey", project_key_);
  put("_pscale", project_scale_);
  put("voice", f32(p, "voice", 1));
  put("mode", f32(p, "mode", 0));
  put("transpose", pitch);
  put("formant", clamp_to(f32(p, "formant", 0), -12.0, 12.0));
  put("mix", 1);
  put("tolerance", 0);
  put("humanize", 0);
  // The corrector aims at a grid lowered by the shift and then transposes by it, so the
  // shifted voice lands on the key's notes (or the robot note) nearest to where it would be.
  put("detune", quantize || robot ? -100.0 * pitch : 0.0);

  if (robot) {
    put("amount", 1);
    put("hard_tune", 1);
    put("speed_ms", 0);
    put("vibrato", 0);
    const auto note = clamp_to<std::int64_t>(round_to<std::int64_t>(param_f32(p, "robot_note", 9)), 0, 11);
    put("follow_project", 0);
    put("scale", 13);  // the corrector's custom scale: only the switched-on notes
    for (std::size_t k = 0; k < 12; ++k) put(kNoteSwitches[k], static_cast<std::int64_t>(k) == note ? 1.0 : 0.0);
  } else {
    put("amount", quantize ? 1 : 0);
    put("hard_tune", 0);
    put("speed_ms", quantize ? 12 : 0);
    put("vibrato", 1);
    // The note switches keep the robot's pattern: outside the custom scale they are not read.
    put("follow_project", f32(p, "follow_project", 1));
    put("key", f32(p, "key", 0));
    put("scale", clamp_to(f32(p, "scale", 0), 0.0, 12.0));
  }
  tune_.apply_params(tune_params_);
  latency_ = tune_.latency();

  drive_.target = clamp_to(param_f32(p, "drive_db", 0), 0.0f, 36.0f);
  mix_.target = clamp_to(param_f32(p, "mix", 1), 0.0f, 1.0f);
  output_.target = db_to_gain(param_f32(p, "output_db", 0));
  // The first map after prepare is the saved setting, not a move: start on it rather than
  // gliding in from the defaults during the first block the host plays.
  if (settle_next_map_) {
    for (ParamSmoother* s : {&drive_, &mix_, &output_}) s->snap();
    settle_next_map_ = false;
  }
}

std::uint32_t VoiceShifter::latency() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(latency_, std::numeric_limits<std::uint32_t>::max()));
}

bool VoiceShifter::post_stage_needed() const {
  return drive_.target > 0.0f || drive_.value > 1e-4f || mix_.target < 1.0f || mix_.value < 0.999999f ||
         std::fabs(output_.target - 1.0f) > 1e-6f || std::fabs(output_.value - 1.0f) > 1e-6f;
}

void VoiceShifter::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t frames = std::min(left.size(), right.size());
  const std::uint64_t mask = dry_left_.size() - 1;
  for (std::size_t i = 0; i < frames; ++i) {
    dry_left_[(write_pos_ + i) & mask] = left[i];
    dry_right_[(write_pos_ + i) & mask] = right[i];
  }
  tune_.process(left.first(frames), right.first(frames), ctx);
  // The neutral setting costs nothing beyond the corrector.
  if (post_stage_needed()) post_stage(left, right, frames);
  write_pos_ = (write_pos_ + frames) & mask;
}

void VoiceShifter::post_stage(std::span<float> left, std::span<float> right, std::size_t frames) {
  const std::uint64_t length = dry_left_.size(), mask = length - 1;
  float shaped_drive = -1.0f, g = 1.0f, u = 0.0f, norm = 1.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    for (ParamSmoother* s : {&drive_, &mix_, &output_}) {
      // In 32 bits a glide stalls short of its target once a step is below half a unit in the
      // last place (about 3e-5 short of 1 at 48000 Hz); it is settled then, so take the target
      // and let the neutral setting skip this stage again.
      const float before = s->value;
      if (std::fabs(s->target - before) < 1e-7f || s->step() == before) s->snap();
    }
    // The dry copy is read as far back as the corrector delays the wet one.
    const std::uint64_t at = (length + write_pos_ + i - latency_) & mask;
    const float dry_l = dry_left_[at], dry_r = dry_right_[at];
    const float drive = drive_.value;
    float wet_l = left[i], wet_r = right[i];
    if (drive > 1e-4f) {
      // A settled drive keeps its gains: only a moving one pays for the power and the tanh.
      if (drive != shaped_drive) {
        shaped_drive = drive;
        g = db_to_gain(drive);
        u = std::min(drive / 6.0f, 1.0f);
        norm = 0.25f / std::tanh(0.25f * g);
      }
      wet_l = shaper_left_.process(wet_l, g, norm, u);
      wet_r = shaper_right_.process(wet_r, g, norm, u);
    } else {
      shaper_left_.clear();
      shaper_right_.clear();
    }
    const float mix = mix_.value, gain = output_.value;
    left[i] = (dry_l + mix * (wet_l - dry_l)) * gain;
    right[i] = (dry_r + mix * (wet_r - dry_r)) * gain;
  }
}

void VoiceShifter::reset() {
  tune_.reset();
  std::fill(dry_left_.begin(), dry_left_.end(), 0.0f);
  std::fill(dry_right_.begin(), dry_right_.end(), 0.0f);
  write_pos_ = 0;
  shaper_left_.clear();
  shaper_right_.clear();
  for (ParamSmoother* s : {&drive_, &mix_, &output_}) s->snap();
}

}  // namespace hm
