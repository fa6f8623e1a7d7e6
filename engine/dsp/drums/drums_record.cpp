/*
 * Registers the drum machine with the engine: one static record ties its parameter info and
 * factory to a catalog place, plugin features, and an editor's size and panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/drums/drums.h"
#include "engine/dsp/drums/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"drum-machine", "drum", "stereo"};

}  // namespace

HM_DEVICE_RECORD(drums) = {
    .info = &hm::drums_info,
    .make = hm::make_device<hm::DrumKit>,
    .catalog_position = 17,
    .plugin = {6, "Drum", kFeatures, "Instrument|Drum", hm::DeviceKind::Instrument},
    .editor = {.kind = hm::PanelKind::effect,
               .size = hm::EditorSize{1280, 800, 900, 560},
               .panel = "drum_kit_panel"},
};
