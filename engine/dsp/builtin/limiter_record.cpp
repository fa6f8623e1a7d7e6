#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/builtin/limiter.h"
#include "engine/dsp/builtin/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"limiter", "mastering", "stereo"};

// The test signal leaves the limiter idle at its defaults, so it also runs driven into its ceiling.
std::vector<hm::BenchCase> bench_cases() {
  hm::ParamMap p = hm::default_param_map(hm::limiter_info.params);
  p["gain_db"] = 12;
  std::vector<hm::BenchCase> out;
  for (std::size_t block : {64u, 1024u})
    out.push_back(hm::bench_case("device/limiter/driven/block" + std::to_string(block), hm::limiter_info, p, block));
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
