/*
 * Ties the frequency shifter's catalog entry to the factory for its effect unit, its plugin
 * listing and its editor panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/shifter_unit.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"frequency-shifter", "stereo"};

}  // namespace

// shifter_info is also a template argument of the factory, which its external linkage allows.
HM_DEVICE_RECORD(shifter) = {
    .info = &hm::shifter_info,
    .make = hm::make_fx_unit_device<hm::ShifterUnit, hm::shifter_info>,
    .catalog_position = 44,
    .catalog_kept_apart = true,
    .plugin = {41, "FShf", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "shifter_panel"},
};
