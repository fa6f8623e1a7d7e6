#include "engine/commands/druvon.h"
#include "engine/device/device_record.h"
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"drum-machine", "sampler", "drum", "stereo"};

std::optional<std::string> first_state() { return hm::DruvonState::initial_json(); }

}  // namespace

HM_DEVICE_RECORD(druvon) = {
    .info = &hm::druvon_info,
    .make = &hm::make_device<hm::DruvonDevice>,
    .catalog_position = 18,
    .plugin = {2, "Drvn", kFeatures, "Instrument|Drum", hm::DeviceKind::Instrument},
    .default_state = &first_state,
    .editor = {.kind = hm::PanelKind::druvon, .size = hm::EditorSize{1280, 800, 1240, 760}},
    .commands = &hm::run_druvon_command,
    .command_order = 0,
    .library_generation = &hm::library_generation,
};
