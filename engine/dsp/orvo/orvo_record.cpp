#include "engine/commands/orvo.h"
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/rows.h"
#include "engine/dsp/orvo/synth/orvo_device.h"
#include "engine/dsp/orvo/synth/table_keeper.h"
#include "engine/util/numerics.h"

namespace {

constexpr std::string_view kFeatures[] = {"synthesizer", "stereo"};

constexpr std::string_view kSteppedUnits[] = {"oct", "slot", "steps", "voices"};

// The effects rack's compressor and reverb rows rebuild device tables and a wavetable may have to
// be built first, so the main thread applies them (the deferred rows of the table).
bool orvo_main_thread_only(std::size_t row, std::string_view name) {
  return name.ends_with("_table") || (row >= 411 && row <= 415) || (row >= 430 && row <= 434);
}

// Eight held notes: the everyday patch of two four-copy unison oscillators through filter 1,
// and the dearest one of three sixteen-copy oscillators through both filters into delay and reverb.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::NoteEvent> chord;
  for (std::uint8_t key : {36, 43, 48, 52, 55, 60, 64, 67}) chord.push_back({0, 0x90, key, 100, 3});
  const hm::ParamMap light = hm::bench_params(hm::orvo_info, {{"osc2_on", 1},
                                                              {"osc1_unison", 4},
                                                              {"osc2_unison", 4},
                                                              {"filter1_on", 1},
                                                              {"filter2_on", 0},
                                                              {"env1_sustain", 1}});
  const hm::ParamMap heavy = hm::bench_params(hm::orvo_info, {{"osc2_on", 1},
                                                              {"osc3_on", 1},
                                                              {"osc1_unison", 16},
                                                              {"osc2_unison", 16},
                                                              {"osc3_unison", 16},
                                                              {"filter1_on", 1},
                                                              {"filter2_on", 1},
                                                              {"fx_delay_on", 1},
                                                              {"fx_reverb_on", 1},
                                                              {"env1_sustain", 1}});
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/orvo/8-voices-2x4-unison-filter1", hm::orvo_info, light);
  hm::add_bench_blocks(out, "device/orvo/8-voices-3x16-unison-2-filters-delay-reverb", hm::orvo_info, heavy);
  for (hm::BenchCase& c : out) c.notes = chord;
  return out;
}

// The device only looks its wavetables up; whoever hosts it builds and frees them.
std::unique_ptr<hm::ResourceKeeper> make_table_keeper() { return std::make_unique<hm::OrvoTableKeeper>(); }

}  // namespace

HM_DEVICE_RECORD(orvo) = {
    .info = &hm::orvo_info,
    .make = &hm::make_orvo_synth,
    .catalog_position = 16,
    .plugin = {0, "Orvo", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .main_thread_only = &orvo_main_thread_only,
    .stepped_units = kSteppedUnits,
    .enum_labels_from_help = false,
    .enum_options = &hm::orvo_enum_options,
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::orvo, .size = hm::EditorSize{1280, 800, 1180, 760}},
    .commands = &hm::orvo_command,
    .command_order = 3,
    .set_params = &hm::orvo_fx_set_params,
    .bench = &bench_cases,
    .make_keeper = &make_table_keeper,
};
