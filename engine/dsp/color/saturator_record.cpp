/*
 * Registers the saturator as a device: the record ties its parameter info, factory, plugin
 * identity, editor panel and benchmark list together. bench_cases is handed over as a function
 * pointer, so its maps and labels are built only when something calls it.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/color/rows.h"
#include "engine/dsp/color/saturator.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "stereo"};

// Both oversampling factors at the default tube preamp and at the transistor (the dearest
// curve), with and without every tone filter in the path.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  for (double oversample : {0.0, 1.0})
    for (double mode : {4.0, 8.0}) {
      // Each pair starts from a fresh default map, so the filter settings written below cannot
      // leak into the next mode's plain case.
      hm::ParamMap p = hm::default_param_map(hm::saturator_info.params);
      p["oversample"] = oversample;
      p["mode"] = mode;
      const std::string label = "saturator/" + std::to_string(oversample > 0.5 ? 4 : 2) + "x/mode" +
                                std::to_string(static_cast<int>(mode));
      out.push_back(hm::bench_case(label + "/block1024", hm::saturator_info, p));
      // These three defaults are 20000, 0 and 20.
      p["tone_hz"] = 8000;
      p["tilt_db"] = 3;
      p["low_cut_hz"] = 80;
      out.push_back(hm::bench_case(label + "/filtered/block1024", hm::saturator_info, p));
    }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(saturator) = {
    .info = &hm::saturator_info,
    .make = hm::make_device<hm::Saturator>,
    .catalog_position = 4,
    .plugin = {29, "Satu", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "saturator_panel"},
    .bench = &bench_cases,
};
