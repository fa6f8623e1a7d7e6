/*
 * Registers the delay as a plug-in device and builds five benchmark cases, one per style, each
 * starting from the parameter defaults and overriding only what makes the signal path work harder.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/echo/delay.h"
#include "engine/dsp/echo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"delay", "stereo"};

// Every style with the per-sample extras on (wobble, loop saturation, ducking, width).
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  // The bound repeats the maximum of the style row, so a style added there is only measured once
  // this loop is widened too.
  for (int style = 0; style <= 4; ++style) {
    hm::ParamMap p = hm::default_param_map(hm::delay_info.params);
    p["style"] = style;
    p["wobble"] = 0.5;
    p["saturation"] = 0.5;
    p["duck"] = 0.5;
    p["width"] = 1.5;
    out.push_back(hm::bench_case("device/delay/style" + std::to_string(style) + "/full/block1024", hm::delay_info, p));
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(delay) = {
    .info = &hm::delay_info,
    .make = hm::make_device<hm::Delay>,
    .catalog_position = 6,
    .plugin = {32, "Dlay", kFeatures, "Fx|Delay", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "delay_panel"},
    .bench = &bench_cases,
};
