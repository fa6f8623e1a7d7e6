#include "engine/commands/voltarn.h"
#include "engine/device/device_record.h"
#include "engine/dsp/voltarn/rows.h"
#include "engine/dsp/voltarn/voltarn_device.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "stereo"};

// The crunch guitar rig (the default) and the EQ-only rig, stereo with differing channels: each
// channel runs its own chain with a 1024-tap cabinet, crunch through 4x oversampled stages.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  const hm::ParamMap defaults = hm::default_param_map(hm::voltarn_info.params);
  using hm::voltarn::Rig;
  using hm::voltarn::RigInstrument;
  const std::pair<const char*, Rig> rigs[] = {{"crunch-guitar", Rig::from_voicing(RigInstrument::guitar, "crunch")},
                                              {"eq-only", Rig::from_voicing(RigInstrument::guitar, "linear")}};
  for (const auto& [label, rig] : rigs)
    for (std::size_t block : {64u, 1024u}) {
      hm::BenchCase c = hm::bench_case("device/voltarn/" + std::string(label) + "/block" + std::to_string(block),
                                       hm::voltarn_info, defaults, block);
      c.state = rig.to_json();
      out.push_back(std::move(c));
    }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(voltarn) = {
    .info = &hm::voltarn_info,
    .make = &hm::make_device<hm::voltarn::VoltarnDevice>,
    .catalog_position = 9,
    .plugin = {10, "Vltn", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::voltarn, .size = hm::EditorSize{1280, 800, 1160, 740}},
    .commands = &hm::run_voltarn_command,
    .command_order = 1,
    .bench = &bench_cases,
};
