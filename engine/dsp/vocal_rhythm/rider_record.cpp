/*
 * Binds the rider's parameter description to its processor class in one device record, together
 * with the plugin identity and the editor panel that present it.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/vocal_rhythm/rider.h"
#include "engine/dsp/vocal_rhythm/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"mixing", "utility", "stereo"};

}  // namespace

HM_DEVICE_RECORD(rider) = {
    .info = &hm::rider_info,
    .make = hm::make_device<hm::VocalRider>,
    .catalog_position = 32,
    .plugin = {13, "Ridr", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "rider_panel"},
};
