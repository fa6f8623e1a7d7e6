#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/modfx/phaser.h"
#include "engine/dsp/modfx/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"phaser", "stereo"};

// Its dearest: twelve stages with feedback, the sweep locked to the song on a stopped transport.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/phaser/heaviest", hm::phaser_info,
                       hm::bench_params(hm::phaser_info, {{"stages", 12}, {"feedback", 0.9}, {"sync", 1}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(phaser) = {
    .info = &hm::phaser_info,
    .make = hm::make_device<hm::Phaser>,
    .catalog_position = 35,
    .plugin = {35, "Phsr", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "phaser_panel"},
    .bench = &bench_cases,
};
