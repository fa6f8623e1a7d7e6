#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/modfx/phaser.h"
#include "engine/dsp/modfx/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"phaser", "stereo"};

// Its dearest: twelve stages with feedback, the sweep locked to the song on a stopped transport.
std::vector<hm::BenchCase> bench_cases() {
  hm::ParamMap p = hm::default_param_map(hm::phaser_info.params);
  p["stages"] = 12;
  p["feedback"] = 0.9;
  p["sync"] = 1;
  std::vector<hm::BenchCase> out;
  for (std::size_t block : {64u, 1024u})
    out.push_back(hm::bench_case("device/phaser/heaviest/block" + std::to_string(block), hm::phaser_info, p, block));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(phaser) = {
    .info = &hm::phaser_info,
    .make = hm::make_device<hm::Phaser>,
    .catalog_position = 35,
    .plugin = {35, "Phsr", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "phaser_panel", .panel_pending = true},
    .bench = &bench_cases,
};
