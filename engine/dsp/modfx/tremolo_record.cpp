/*
 * Registers the tremolo by joining its parameter info, factory, plugin data and editor panel in
 * one record, with a benchmark of its own.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/modfx/rows.h"
#include "engine/dsp/modfx/tremolo.h"

namespace {

constexpr std::string_view kFeatures[] = {"tremolo", "stereo"};

// Its dearest: synced, with auto-pan, on a stopped transport.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  // Shape 2 is the square, and apply_params turns the 180 degrees into a half-cycle offset, so the
  // two channels dip in turn.
  hm::add_bench_blocks(out, "device/tremolo/heaviest", hm::tremolo_info,
                       hm::bench_params(hm::tremolo_info, {{"shape", 2}, {"phase", 180}, {"sync", 0.25}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(tremolo) = {
    .info = &hm::tremolo_info,
    .make = hm::make_device<hm::Tremolo>,
    .catalog_position = 37,
    .plugin = {37, "Trem", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "tremolo_panel"},
    .bench = &bench_cases,
};
