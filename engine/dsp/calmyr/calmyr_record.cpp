#include "engine/device/device_record.h"
#include "engine/commands/calmyr.h"
#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/calmyr/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"synthesizer", "mono", "stereo"};

constexpr std::string_view kSteppedUnits[] = {"st", "oct", "steps"};

std::optional<std::span<const std::string_view>> calmyr_row_options(std::size_t row) {
  if (row >= hm::kCalmyrParamCount) return std::nullopt;
  return hm::calmyr_enum_options(row);
}

}  // namespace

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
    .editor = {.kind = hm::PanelKind::calmyr, .size = hm::EditorSize{1280, 800, 1260, 760}},
    .commands = &hm::calmyr_command,
    .command_order = 4,
    .set_params = &hm::calmyr_set_named_params,
};
