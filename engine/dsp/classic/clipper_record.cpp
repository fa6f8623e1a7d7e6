#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/classic/clipper.h"
#include "engine/dsp/classic/rows.h"
#include "engine/dsp/classic/stepped.h"

namespace {

constexpr std::string_view kFeatures[] = {"limiter", "distortion", "stereo"};

// The test signal leaves the clipper idle at its defaults, so it also runs driven into its ceiling.
std::vector<hm::BenchCase> bench_cases() {
  hm::ParamMap p = hm::default_param_map(hm::clipper_info.params);
  p["input_db"] = 12;
  std::vector<hm::BenchCase> out;
  for (std::size_t block : {64u, 1024u})
    out.push_back(hm::bench_case("device/clipper/driven/block" + std::to_string(block), hm::clipper_info, p, block));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(clipper) = {
    .info = &hm::clipper_info,
    .make = hm::make_device<hm::Clipper>,
    .catalog_position = 26,
    .plugin = {24, "Clip", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .snap = &hm::snap_clipper_param,
    .editor = {.kind = hm::PanelKind::effect, .panel = "clipper_panel"},
    .bench = &bench_cases,
};
