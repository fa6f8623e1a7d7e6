/*
 * Gathers what the engine needs to run this synth into one device record: its parameter table,
 * factory, command, named-parameter setter, preset migration and benchmark. The helpers above the
 * record serve it alone, and the engine reaches them through the pointers stored there.
 */
#include <string>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/commands/calmyr.h"
#include "engine/dsp/calmyr/calmyr_legacy_presets.h"
#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/calmyr/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"synthesizer", "mono", "stereo"};

// Spelt exactly as the unit column of the parameter table, where transpose uses st, arp_octaves
// oct and seq_length steps.
constexpr std::string_view kSteppedUnits[] = {"st", "oct", "steps"};

std::optional<std::span<const std::string_view>> calmyr_row_options(std::size_t row) {
  // Valid rows run from 0 to kCalmyrParamCount - 1; anything beyond answers with no options
  // instead of reaching the lookup.
  if (row >= hm::kCalmyrParamCount) return std::nullopt;
  return hm::calmyr_enum_options(row);
}

// Duo with two held notes through the drive, the output drive, the delay and the spring: the
// whole oversampled voice and both effects every sample.
std::vector<hm::BenchCase> bench_cases() {
  const hm::ParamMap p = hm::bench_params(hm::calmyr_info, {{"voicing", 1},
                                                            {"drive", 0.6},
                                                            {"out_drive", 0.5},
                                                            {"delay_on", 1},
                                                            {"spring_on", 1},
                                                            {"mix_osc3", 0.5},
                                                            {"mix_sub", 0.4},
                                                            {"mix_noise", 0.1}});
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/calmyr/duo-two-notes-fx", hm::calmyr_info, p);
  // Runs after add_bench_blocks, since it edits the cases that call appended. Keys 48 and 55 are a
  // fifth apart and give duo voicing both its notes; held keys also keep render off its idle path,
  // which only writes zeros.
  for (hm::BenchCase& c : out) c.notes = {{0, 0x90, 48, 100, 3}, {0, 0x90, 55, 100, 3}};
  return out;
}

}  // namespace

// Designated initialisers must keep the order in which the record declares its fields. The result
// of prepare_lookups is dropped, so that call matters only for what the lookup sets up.
HM_DEVICE_RECORD(calmyr) = {
    .info = &hm::calmyr_info,
    .make = &hm::make_device<hm::CalmyrSynth>,
    .alias = "galdren",
    .catalog_position = 21,
    .plugin = {1, "Clmy", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .stepped_units = kSteppedUnits,
    .enum_labels_from_help = false,  // its option tables live with its engine
    .enum_options = &calmyr_row_options,
    .prepare_lookups = [] { hm::calmyr_param_index("cutoff"); },
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::calmyr, .size = hm::EditorSize{1280, 800, 1260, 760}},
    .commands = &hm::calmyr_command,
    .command_order = 4,
    .set_params = &hm::calmyr_set_named_params,
    .bench = &bench_cases,
    .migrate_presets = &hm::migrate_calmyr_legacy_presets,
};
