#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "lo-fi", "stereo"};

// Every module at full and the transport playing, once per kind of noise: vinyl draws ten
// random numbers a frame into four sections, hiss two into four, hum six sines.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  for (int type = 0; type <= 3; ++type) {
    hm::ParamMap p = hm::default_param_map(hm::retro_info.params);
    for (const char* module : {"noise", "wobble", "distort", "digital", "space", "magnetic"}) p[module] = 1;
    p["noise_type"] = type;
    p["tone"] = 0.5;
    for (std::size_t block : {64u, 1024u}) {
      hm::BenchCase c = hm::bench_case("device/retro/all-on/noise" + std::to_string(type) + "/block" +
                                           std::to_string(block),
                                       hm::retro_info, p, block);
      c.playing = true;
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(retro) = {
    .info = &hm::retro_info,
    .make = hm::make_device<hm::Retro>,
    .catalog_position = 28,
    .plugin = {30, "Retr", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "retro_panel"},
    .bench = &bench_cases,
};
