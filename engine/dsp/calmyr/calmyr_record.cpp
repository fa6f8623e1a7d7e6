#include "engine/device/device_record.h"
#include "engine/commands/calmyr.h"
#include "engine/dsp/calmyr/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"synthesizer", "mono", "stereo"};

constexpr std::string_view kSteppedUnits[] = {"st", "oct", "steps"};

}  // namespace

HM_DEVICE_RECORD(calmyr) = {
    .info = &hm::calmyr_info,
    .alias = "galdren",
    .catalog_position = 21,
    .plugin = {1, "Clmy", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .stepped_units = kSteppedUnits,
    .enum_labels_from_help = false,  // its option tables live with its engine
    .editor = {.kind = hm::PanelKind::calmyr, .size = hm::EditorSize{1280, 800, 1260, 760}},
    .commands = &hm::calmyr_command,
    .command_order = 4,
};
