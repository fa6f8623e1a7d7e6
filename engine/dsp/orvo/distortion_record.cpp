/*
 * Registers the distortion effect, with DistUnit as the rack unit its factory template is
 * instantiated on.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "stereo"};

}  // namespace

// The designators must keep the order in which the struct declares its fields, or C++ rejects the
// initialiser.
HM_DEVICE_RECORD(distortion) = {
    .info = &hm::distortion_info,
    .make = hm::make_fx_unit_device<hm::DistUnit, hm::distortion_info>,
    .catalog_position = 43,
    .catalog_kept_apart = true,
    .plugin = {40, "Dist", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "distortion_panel"},
};
