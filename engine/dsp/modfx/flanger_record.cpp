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
  hm::ParamMap p = hm::default_param_map(hm::flanger_info.params);
  p["through_zero"] = 1;
  p["spread"] = 90;
  p["sync"] = 2;
  std::vector<hm::BenchCase> out;
  for (std::size_t block : {64u, 1024u})
    out.push_back(hm::bench_case("device/flanger/heaviest/block" + std::to_string(block), hm::flanger_info, p, block));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(flanger) = {
    .info = &hm::flanger_info,
    .make = hm::make_device<hm::Flanger>,
    .catalog_position = 36,
    .plugin = {36, "Flng", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "flanger_panel", .panel_pending = true},
    .bench = &bench_cases,
};
