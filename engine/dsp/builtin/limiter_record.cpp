#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/builtin/limiter.h"
#include "engine/dsp/builtin/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"limiter", "mastering", "stereo"};

// The test signal leaves the limiter idle at its defaults, so it also runs driven into its ceiling.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/limiter/driven", hm::limiter_info,
                       hm::bench_params(hm::limiter_info, {{"gain_db", 12}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(limiter) = {
    .info = &hm::limiter_info,
    .make = hm::make_device<hm::Limiter>,
    .catalog_position = 5,
    .plugin = {19, "Limt", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "limiter_panel"},
    .bench = &bench_cases,
};
