#pragma once
// How a factory preset is heard when it is calibrated and checked: through hushmere-render's
// Orvo device, drums as one hit of C4 (they are tuned there), every other sound as a C4 major
// chord held for two seconds and released.
#include <optional>
#include <string>
#include <vector>

#include "engine/device/params.h"
#include "engine/dsp/orvo/presets/factory_presets.h"

namespace hm {

struct Audition {
  std::vector<float> left, right;
  float sample_rate = 48000.0f;
};

// [any-thread] drums by category, or by the role the first tag names in the genre categories.
bool orvo_preset_is_drum(const FactoryPreset& preset);

// [any-thread] the `synth_patch` argument that loads exactly these values over the defaults,
// with `level_db` set to `level_db`. The values go in as parameters, not as a preset name, so
// an edited text is heard without rebuilding the program that carries the built-in one.
std::string orvo_audition_patch(const ParamMap& preset_params, double level_db);

// [main-thread] runs `render_tool` (hushmere-render) on the preset and reads what it wrote; the
// error text when the tool fails or writes nothing readable.
std::optional<std::string> audition_orvo_preset(const std::string& render_tool, const ParamMap& preset_params,
                                                bool drum, double level_db, Audition& out);

// [any-thread] the loudest momentary loudness (K-weighted, 400 ms windows every 100 ms, both
// channels) in LUFS; -120 for silence.
double momentary_max_lufs(const Audition& audio);

// [any-thread] the largest absolute sample in dBFS; -120 for silence.
double peak_dbfs(const Audition& audio);

}  // namespace hm
