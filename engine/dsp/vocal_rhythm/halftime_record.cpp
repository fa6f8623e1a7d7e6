#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/vocal_rhythm/halftime.h"
#include "engine/dsp/vocal_rhythm/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"glitch", "stereo"};

// Its modes: halftime reads between samples, stutter and reverse on them, tape stop also works
// out its speed and gain per sample.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  for (int mode = 1; mode <= 3; ++mode) {
    hm::ParamMap p = hm::default_param_map(hm::halftime_info.params);
    p["mode"] = mode;
    out.push_back(hm::bench_case("device/halftime/mode" + std::to_string(mode) + "/block1024", hm::halftime_info, p));
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(halftime) = {
    .info = &hm::halftime_info,
    .make = hm::make_device<hm::Halftime>,
    .catalog_position = 33,
    .plugin = {14, "HTim", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "halftime_panel"},
    .bench = &bench_cases,
};
