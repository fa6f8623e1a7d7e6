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
  hm::ParamMap shifting = hm::default_param_map(hm::tune_info.params);
  shifting["transpose"] = 3;
  shifting["formant"] = 2;
  shifting["mode"] = 1;
  shifting["voice"] = 3;
  hm::ParamMap hard = hm::default_param_map(hm::tune_info.params);
  hard["hard_tune"] = 1;
  std::vector<hm::BenchCase> out;
  for (const auto& [name, params] : {std::pair{"shifting", shifting}, std::pair{"hard-tune", hard}})
    for (float rate : {48000.0f, 96000.0f})
      for (std::size_t block : {64u, 1024u})
        out.push_back(hm::bench_case("device/tune/" + std::string(name) + "/" + std::to_string(static_cast<int>(rate)) +
                                         "/block" + std::to_string(block),
                                     hm::tune_info, params, block, rate));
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
    .editor = {.kind = hm::PanelKind::effect, .panel = "tune_panel", .panel_pending = true},
    .bench = &bench_cases,
};
