#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/commands/eq.h"
#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/eq/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"equalizer", "mixing", "stereo"};

// All 24 bands on, dynamic and static mixed (a dynamic band's gain follows the programme, so it
// redesigns every chunk): a mixing chain of cuts, shelves, bells, a tilt, one mid and one side
// band, seven of them dynamic; and a heavier set with steeper cuts, a quarter of the bands on
// mid or side and nine dynamic.
hm::ParamMap bench_bands(bool heavy) {
  hm::ParamMap eq = hm::default_param_map(hm::eq_info.params);
  constexpr int kMixTypes[24] = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 0, 0, 4};
  constexpr int kHeavyTypes[24] = {0, 1, 2, 3, 4, 0, 7, 0, 0, 5, 0, 2, 0, 6, 0, 1, 0, 0, 7, 0, 0, 2, 0, 0};
  for (int b = 1; b <= 24; ++b) {
    std::string p = "b";
    p += std::to_string(b);
    p += '_';
    eq[p + "on"] = 1;
    eq[p + "type"] = (heavy ? kHeavyTypes : kMixTypes)[b - 1];
    eq[p + "gain"] = b % 3 == 0 ? -4 : 3;
    eq[p + "q"] = 1.5;
    eq[p + "slope"] = heavy ? (b == 5 ? 48 : 24) : 24;
    eq[p + "place"] = heavy ? (b % 6 == 0 ? 3 : b % 7 == 0 ? 4 : 0) : (b == 14 ? 3 : b == 15 ? 4 : 0);
    eq[p + "dyn_thresh"] = -36;
    eq[p + "dyn_range"] = heavy ? (b % 2 == 0 ? -6 : 0) : (b % 3 == 0 ? -6 : 0);
  }
  return eq;
}

std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  for (const auto& [name, heavy] : {std::pair{"24-bands", false}, std::pair{"24-bands-heavy", true}})
    hm::add_bench_blocks(out, "device/eq/" + std::string(name), hm::eq_info, bench_bands(heavy));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(eq) = {
    .info = &hm::eq_info,
    .make = hm::make_device<hm::Equalizer>,
    .catalog_position = 0,
    .plugin = {15, "Pequ", kFeatures, "Fx|EQ", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "eq_panel", .panel_pending = false},
    .commands = &hm::eq_command,
    .command_order = 6,
    .set_params = &hm::set_eq_params_whole,
    .bench = &bench_cases,
};
