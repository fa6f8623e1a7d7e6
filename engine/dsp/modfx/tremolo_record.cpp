#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/modfx/rows.h"
#include "engine/dsp/modfx/tremolo.h"

namespace {

constexpr std::string_view kFeatures[] = {"tremolo", "stereo"};

// Its dearest: synced, with auto-pan, on a stopped transport.
std::vector<hm::BenchCase> bench_cases() {
  hm::ParamMap p = hm::default_param_map(hm::tremolo_info.params);
  p["shape"] = 2;
  p["phase"] = 180;
  p["sync"] = 0.25;
  std::vector<hm::BenchCase> out;
  for (std::size_t block : {64u, 1024u})
    out.push_back(hm::bench_case("device/tremolo/heaviest/block" + std::to_string(block), hm::tremolo_info, p, block));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(tremolo) = {
    .info = &hm::tremolo_info,
    .make = hm::make_device<hm::Tremolo>,
    .catalog_position = 37,
    .plugin = {37, "Trem", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "tremolo_panel", .panel_pending = true},
    .bench = &bench_cases,
};
