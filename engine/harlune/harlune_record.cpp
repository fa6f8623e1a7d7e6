#include "engine/commands/harlune.h"
#include "engine/commands/running_instances.h"
#include "engine/device/device_record.h"
#include "engine/harlune/device.h"
#include "engine/harlune/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"chords", "utility"};

// Built for a host or a tool, the chord tool joins the list its editor and commands find it in.
hm::DeviceBox make_harlune() {
  auto device = std::make_unique<hm::HarluneDevice>();
  hm::register_running_instance(device->instance());
  return device;
}

std::unique_ptr<hm::DeviceMessage> chord_map(const hm::ParamMap& params, const std::optional<std::string>& state) {
  return std::make_unique<hm::ChordMap>(hm::ChordMap::from_params(
      params, hm::HarluneState::parse_or_default(state ? std::optional<std::string_view>(*state) : std::nullopt)));
}

std::optional<std::string> default_state() { return hm::HarluneState::default_json(); }

// Eight chords held with strum and humanize, the rhythm pattern stepping in sixteenths: the
// pattern clock collects every held note each step.
std::vector<hm::BenchCase> bench_cases() {
  const hm::ParamMap p = hm::bench_params(hm::harlune_info, {{"strum_ms", 30},
                                                             {"humanize_ms", 8},
                                                             {"humanize_vel", 0.5},
                                                             {"arp", 6},
                                                             {"arp_rate", 0.25},
                                                             {"arp_pattern", 13}});
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/harlune/eight-chords-strum-humanize-arp", hm::harlune_info, p);
  for (hm::BenchCase& c : out) {
    c.notes.clear();
    for (std::uint8_t key : {48, 50, 52, 53, 55, 57, 59, 60}) c.notes.push_back({0, 0x90, key, 100, 3});
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(harlune) = {
    .info = &hm::harlune_info,
    .make = make_harlune,
    .catalog_position = 41,
    .catalog_kept_apart = true,
    .plugin = {8, "Hrln", kFeatures, "Fx|Tools", hm::DeviceKind::NoteEffect},
    .default_state = default_state,
    .keeps_state = true,
    .chord_map = chord_map,
    .editor = {.kind = hm::PanelKind::harlune, .size = hm::EditorSize{1280, 800, 1100, 700}},
    .commands = hm::harlune_set_command,
    .command_order = 5,
    .bench = bench_cases,
};
