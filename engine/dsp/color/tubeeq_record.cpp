/*
 * Registers the tube EQ by joining its parameter info, the factory for hm::TubeEq, the plugin
 * identity and the editor panel in one constant record.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/color/rows.h"
#include "engine/dsp/color/tubeeq.h"

namespace {

constexpr std::string_view kFeatures[] = {"equalizer", "mixing", "stereo"};

}  // namespace

HM_DEVICE_RECORD(tubeeq) = {
    .info = &hm::tubeeq_info,
    .make = hm::make_device<hm::TubeEq>,
    .catalog_position = 27,
    .plugin = {27, "TbEQ", kFeatures, "Fx|EQ", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "tube_eq_panel"},
};
