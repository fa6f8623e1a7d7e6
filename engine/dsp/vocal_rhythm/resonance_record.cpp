/*
 * Registers the resonance device: one record ties its info, factory, plugin data and editor panel
 * to a function that builds its bench cases. That function reads the same parameter table the
 * device info carries, so its defaults follow the table.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/vocal_rhythm/resonance.h"
#include "engine/dsp/vocal_rhythm/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"equalizer", "mixing", "stereo"};

// Defaults and the heaviest settings (widest cuts on the most bins, both rows) at every rate.
std::vector<hm::BenchCase> bench_cases() {
  const hm::ParamMap defaults = hm::default_param_map(hm::resonance_info.params);
  // Stereo 1 makes each frame step compute two rows of cuts, where linked mode computes one and
  // copies it.
  const hm::ParamMap heaviest =
      hm::bench_params(hm::resonance_info, {{"sharpness", 0}, {"selectivity", 0}, {"depth_db", 24}, {"low_hz", 20},
                                            {"high_hz", 20000}, {"stereo", 1}});
  std::vector<hm::BenchCase> out;
  // The cast keeps decimals out of the name, giving "sothren/44100/defaults".
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    for (const auto& [name, params] : {std::pair{"defaults", defaults}, std::pair{"heaviest", heaviest}})
      hm::add_bench_blocks(out, "sothren/" + std::to_string(static_cast<int>(rate)) + "/" + name, hm::resonance_info,
                           params, rate);
  return out;
}

}  // namespace

HM_DEVICE_RECORD(resonance) = {
    .info = &hm::resonance_info,
    .make = &hm::SothrenDevice::create,
    .catalog_position = 31,
    .plugin = {12, "Rsnc", kFeatures, "Fx|EQ", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .size = hm::EditorSize{1040, 640, 800, 480}, .panel = "sothren_panel"},
    .bench = &bench_cases,
};
