#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/tune/rows.h"
#include "engine/dsp/tune/vocal_tune.h"

namespace {

constexpr std::string_view kFeatures[] = {"pitch-correction", "pitch-shifter", "stereo"};

// Voices on the 440 Hz tone: every grain shifted and read at a formant rate, with the look-ahead
// and the widest detector range; and the hard-tuned sound.
std::vector<hm::BenchCase> bench_cases() {
  const hm::ParamMap shifting =
      hm::bench_params(hm::tune_info, {{"transpose", 3}, {"formant", 2}, {"mode", 1}, {"voice", 3}});
  const hm::ParamMap hard = hm::bench_params(hm::tune_info, {{"hard_tune", 1}});
  std::vector<hm::BenchCase> out;
  for (const auto& [name, params] : {std::pair{"shifting", shifting}, std::pair{"hard-tune", hard}})
    for (float rate : {48000.0f, 96000.0f})
      hm::add_bench_blocks(out, "device/tune/" + std::string(name) + "/" + std::to_string(static_cast<int>(rate)),
                           hm::tune_info, params, rate);
  return out;
}

}  // namespace

HM_DEVICE_RECORD(tune) = {
    .info = &hm::tune_info,
    .make = hm::make_device<hm::VocalTune>,
    .catalog_position = 14,
    .plugin = {9, "Tune", kFeatures, "Fx|Pitch Shift", hm::DeviceKind::AudioEffect},
    .takes_notes = true,
    .takes_project_key = true,
    .editor = {.kind = hm::PanelKind::effect, .panel = "tune_panel"},
    .bench = &bench_cases,
};
