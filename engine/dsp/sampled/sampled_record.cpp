/*
 * Registers the device with its factory, plug-in data, default state, editor, commands and bench
 * cases. The default state names the first instrument found in the library. The bench writes an
 * instrument into a temporary library and names that folder in its state, so it needs no installed
 * instrument.
 */
#include <stdlib.h>

#include <filesystem>

#include "engine/commands/sampled.h"
#include "engine/dsp/sampled/library/library.h"
#include "engine/device/device_record.h"
#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/pellum_device.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"sampler", "stereo"};

// [main-thread] the first instrument of the library, by name, as its folder and id
std::optional<std::string> first_state() {
  const auto entries = hm::sampled::scan_instrument_folders(hm::sampled::instruments_dir());
  // With an empty library there is no default state at all, rather than a state with empty values.
  if (entries.empty()) return std::nullopt;
  hm::sampled::PellumState state;
  // Both values are stored because resolve_instrument_dir tries the folder first and then the id,
  // so the state still works after the folder has moved.
  state.instrument = hm::sampled::path_text(entries.front().path);
  state.id = entries.front().id;
  return state.to_json();
}

// [main-thread] the generated keys instrument in a library of its own, eight notes held on
// looped samples, so eight voices sound throughout.
std::vector<hm::BenchCase> bench_cases() {
  const std::filesystem::path library = std::filesystem::temp_directory_path() / "hushmere-bench-pellum";
  const std::filesystem::path folder = library / "demo-keys";
  if (hm::sampled::write_demo_instrument(folder, hm::sampled::DemoInstrument::keys)) return {};
  // The last argument replaces a value that is already set, and the change holds for the whole
  // process.
  setenv("QUORVANE_INSTRUMENTS_DIR", library.c_str(), 1);
  hm::sampled::PellumState state;
  state.instrument = folder.string();
  state.id = "demo-keys";
  std::vector<hm::NoteEvent> notes;
  // 0x90 is a note-on on the first MIDI channel; no note-off is queued, which keeps the eight keys
  // down.
  for (std::uint8_t note : {48, 52, 55, 60, 64, 67, 72, 76}) notes.push_back({0, 0x90, note, 100});
  std::vector<hm::BenchCase> out;
  hm::add_bench_blocks(out, "device/sampled/8voices", hm::sampled_info, hm::default_param_map(hm::sampled_info.params));
  for (hm::BenchCase& c : out) {
    c.state = state.to_json();
    c.notes = notes;
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(sampled) = {
    .info = &hm::sampled_info,
    .make = &hm::make_device<hm::sampled::PellumDevice>,
    .catalog_position = 20,
    .plugin = {4, "Smpl", kFeatures, "Instrument|Sampler", hm::DeviceKind::Instrument},
    .default_state = &first_state,
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::pellum, .size = hm::EditorSize{1280, 800, 960, 600}},
    .commands = &hm::run_sampled_command,
    .command_order = 7,
    .bench = &bench_cases,
};
