/*
 * Defines the compressor's device record, which ties its parameter table to a factory for the
 * class, plugin details, a sidechain second input, an editor panel and a benchmark.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/builtin/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "mixing", "stereo"};

// The compressor with its key filter on.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  // key_hpf_hz defaults to 20, which means off, so the case has to raise it for the filter to run.
  hm::add_bench_blocks(out, "device/compressor/key_filter", hm::compressor_info,
                       hm::bench_params(hm::compressor_info, {{"key_hpf_hz", 200}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(compressor) = {
    .info = &hm::compressor_info,
    .make = hm::make_device<hm::Compressor>,
    .catalog_position = 1,
    .plugin = {16, "Comp", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .editor = {.kind = hm::PanelKind::effect, .panel = "compressor_panel"},
    .bench = &bench_cases,
};
