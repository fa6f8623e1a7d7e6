/*
 * Registers the synth as a device, tying its parameter table and factory to the plugin identity
 * and the editor panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/synth/rows.h"
#include "engine/dsp/synth/synth.h"

namespace {

// Kept at namespace scope so the array lives as long as the record.
constexpr std::string_view kFeatures[] = {"synthesizer", "stereo"};

}  // namespace

HM_DEVICE_RECORD(synth) = {
    .info = &hm::synth_info,
    .make = hm::make_device<hm::BasicSynth>,
    .catalog_position = 15,
    .plugin = {5, "Bsyn", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .editor = {.kind = hm::PanelKind::effect,
               .size = hm::EditorSize{1280, 800, 900, 560},
               .panel = "basic_synth_panel"},
};
