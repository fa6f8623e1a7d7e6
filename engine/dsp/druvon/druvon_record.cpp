/*
 * Registers the druvon device in one record that points at its info and command handler and gives
 * its catalog place, plugin features and editor panel with sizes.
 */
#include "engine/commands/druvon.h"
#include "engine/device/device_record.h"
#include "engine/dsp/druvon/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"drum-machine", "sampler", "drum", "stereo"};

}  // namespace

HM_DEVICE_RECORD(druvon) = {
    .info = &hm::druvon_info,
    .catalog_position = 18,
    .plugin = {2, "Drvn", kFeatures, "Instrument|Drum", hm::DeviceKind::Instrument},
    .editor = {.kind = hm::PanelKind::druvon, .size = hm::EditorSize{1280, 800, 1240, 760}},
    .commands = &hm::run_druvon_command,
    .command_order = 0,
};
