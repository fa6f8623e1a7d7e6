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
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/clipper/driven", hm::clipper_info,
                       hm::bench_params(hm::clipper_info, {{"input_db", 12}}));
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
