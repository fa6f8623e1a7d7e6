#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/space/reverb.h"
#include "engine/dsp/space/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"reverb", "stereo"};

// Every algorithm at its defaults, and the dearest path (space, whose lines each hold an
// allpass, with reflections, ducking, the high cut and a tempo-locked pre-delay).
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  for (int algo = 0; algo <= 5; ++algo) {
    hm::ParamMap p = hm::default_param_map(hm::reverb_info.params);
    p["algo"] = algo;
    out.push_back(hm::bench_case("device/reverb/algo" + std::to_string(algo) + "/block1024", hm::reverb_info, p));
  }
  hm::add_bench_blocks(out, "device/reverb/heaviest", hm::reverb_info,
                       hm::bench_params(hm::reverb_info, {{"algo", 5}, {"duck", 0.5}, {"high_cut", 9000},
                                                          {"predelay_sync", 0.25}, {"mod_depth", 1}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(reverb) = {
    .info = &hm::reverb_info,
    .make = hm::make_device<hm::Reverb>,
    .catalog_position = 7,
    .plugin = {33, "Rvrb", kFeatures, "Fx|Reverb", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "reverb_panel"},
    .bench = &bench_cases,
};
