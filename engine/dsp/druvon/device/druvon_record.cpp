/*
 * Registers the drum sampler with the host framework: the record at the end ties its info and
 * factory to the plugin data, first state, editor size, command runner, library generation and
 * benchmark. The benchmark writes a demo kit under the temp directory and points the kit library
 * at it through the environment. It then builds cases from one note pattern, first with a plain
 * state and then with shaped pads and a busy kit bus.
 */
#include <stdlib.h>

#include <filesystem>

#include "engine/commands/druvon.h"
#include "engine/device/device_record.h"
#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"drum-machine", "sampler", "drum", "stereo"};

std::optional<std::string> first_state() { return hm::DruvonState::initial_json(); }

// The generated two-mic kit in a library of its own; eight pads hit every second, so eight
// voices (and the rings of the hits before) sound throughout.
std::vector<hm::BenchCase> bench_cases() {
  const std::filesystem::path library = std::filesystem::temp_directory_path() / "hushmere-bench-druvon";
  const std::filesystem::path kit = library / "demo-two-mic";
  // A true result from the kit writer means failure, and the benchmark then has no cases.
  if (hm::write_demo_kit(kit)) return {};
  // The last argument replaces a value already set, and the setting stays for the whole process
  // after this returns.
  setenv("QUORVANE_KITS_DIR", library.c_str(), 1);
  hm::DruvonState state;
  state.kit = kit.string();
  state.kit_id = "demo-two-mic";
  std::vector<hm::NoteEvent> hits;
  std::uint32_t at = 0;
  // The hits are staggered by 100, from 0 for the first to 700 for the eighth.
  for (std::uint8_t note : {36, 38, 42, 46, 45, 48, 49, 51}) hits.push_back({at++ * 100, 0x90, note, 100});
  std::vector<hm::BenchCase> out;
  const auto add = [&](const std::string& label, const hm::DruvonState& s, hm::ParamMap params) {
    // Each call adds two cases, so the two calls below give four.
    for (std::size_t block : {64u, 1024u}) {
      hm::BenchCase c = hm::bench_case(label + "/block" + std::to_string(block), hm::druvon_info, params, block);
      c.state = s.to_json();
      c.notes = hits;
      c.notes_every = 48000;
      out.push_back(std::move(c));
    }
  };
  // At the defaults the pad strips are off and the bus applies its level only.
  add("druvon/eight-pads", state, hm::default_param_map(hm::druvon_info.params));
  // A copy, so the plain state stays as it was; six of the eight pads keep their defaults.
  hm::DruvonState shaped = state;
  for (std::uint8_t note : {36, 38}) {
    auto& pad = shaped.pads[note];
    pad["eq_low_db"] = 4;
    pad["eq_mid2_db"] = 3;
    pad["comp_ratio"] = 4;
    pad["trans_attack_db"] = 4;
    pad["drive"] = 0.4;
    pad["sat_type"] = 1;
    pad["lowpass_hz"] = 9000;
    pad["highpass_hz"] = 40;
  }
  add("druvon/full-bus", shaped,
      hm::bench_params(hm::druvon_info, {{"glue", 0.5}, {"room", 0.5}, {"parallel", 0.5}, {"bus_drive", 0.5},
                                         {"bus_low_db", 2}, {"bus_presence_db", 2}}));
  return out;
}

}  // namespace

HM_DEVICE_RECORD(druvon) = {
    .info = &hm::druvon_info,
    .make = &hm::make_device<hm::DruvonDevice>,
    .catalog_position = 18,
    .plugin = {2, "Drvn", kFeatures, "Instrument|Drum", hm::DeviceKind::Instrument},
    .default_state = &first_state,
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::druvon, .size = hm::EditorSize{1280, 800, 1240, 760}},
    .commands = &hm::run_druvon_command,
    .command_order = 0,
    .bench = &bench_cases,
    .library_generation = &hm::library_generation,
};
