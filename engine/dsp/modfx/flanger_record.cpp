#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/modfx/flanger.h"
#include "engine/dsp/modfx/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"flanger", "stereo"};

// Its dearest: through zero (two line reads per channel) with a wide spread, the sweep locked
// to the song on a stopped transport.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/flanger/heaviest", hm::flanger_info,
                       hm::bench_params(hm::flanger_info, {{"through_zero", 1}, {"spread", 90}, {"sync", 2}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(flanger) = {
    .info = &hm::flanger_info,
    .make = hm::make_device<hm::Flanger>,
    .catalog_position = 36,
    .plugin = {36, "Flng", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "flanger_panel"},
    .bench = &bench_cases,
};
