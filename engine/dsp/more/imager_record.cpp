/*
 * Registers the imager by joining its parameter info, factory, plugin data and editor panel in one
 * record.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/more/imager.h"
#include "engine/dsp/more/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"utility", "mixing", "stereo"};

}  // namespace

// The factory is tied to the StereoImager class here.
HM_DEVICE_RECORD(imager) = {
    .info = &hm::imager_info,
    .make = hm::make_device<hm::StereoImager>,
    .catalog_position = 11,
    .plugin = {26, "Imgr", kFeatures, "Fx|Spatial", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "imager_panel"},
};
