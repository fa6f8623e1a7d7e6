#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/vocal_rhythm/rows.h"
#include "engine/dsp/vocal_rhythm/voice.h"

namespace {

constexpr std::string_view kFeatures[] = {"pitch-shifter", "stereo"};

// Beyond the defaults (the corrector alone, nothing shifted, no post stage): the monotone robot
// with the formants moved and the look-ahead on, and a driven, shifted double at half mix.
std::vector<hm::BenchCase> bench_cases() {
  const hm::ParamMap robot =
      hm::bench_params(hm::voice_info, {{"robot", 1}, {"formant", 4}, {"pitch", -5}, {"mode", 1}});
  const hm::ParamMap double_ =
      hm::bench_params(hm::voice_info, {{"pitch", 7}, {"formant", -3}, {"drive_db", 12}, {"mix", 0.5}});
  std::vector<hm::BenchCase> out;
  for (const auto& [name, params] : {std::pair{"robot-formant", robot}, std::pair{"driven-double", double_}})
    hm::add_bench_blocks(out, "device/voice/" + std::string(name), hm::voice_info, params);
  return out;
}

}  // namespace

HM_DEVICE_RECORD(voice) = {
    .info = &hm::voice_info,
    .make = hm::make_device<hm::VoiceShifter>,
    .catalog_position = 30,
    .plugin = {11, "Voic", kFeatures, "Fx|Pitch Shift", hm::DeviceKind::AudioEffect},
    .takes_project_key = true,
    .editor = {.kind = hm::PanelKind::effect, .panel = "voice_panel"},
    .bench = &bench_cases,
};
