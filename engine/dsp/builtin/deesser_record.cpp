/*
 * Defines the de-esser's device record, joining its parameter table to a factory for the class; it
 * sets no second input and no benchmark.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/builtin/deesser.h"
#include "engine/dsp/builtin/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"de-esser", "mixing", "stereo"};

}  // namespace

HM_DEVICE_RECORD(deesser) = {
    .info = &hm::deesser_info,
    .make = hm::make_device<hm::DeEsser>,
    .catalog_position = 3,
    .plugin = {18, "DeEs", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "deesser_panel"},
};
