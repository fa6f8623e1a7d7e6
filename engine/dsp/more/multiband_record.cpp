/*
 * Registers the multiband compressor as a device, tying its catalog info, a factory for its class,
 * its plugin details, a sidechain second input and an editor panel into one record.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/more/multiband.h"
#include "engine/dsp/more/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "mastering", "stereo"};

}  // namespace

HM_DEVICE_RECORD(multiband) = {
    .info = &hm::multiband_info,
    .make = hm::make_device<hm::MultibandCompressor>,
    .catalog_position = 10,
    .plugin = {20, "MbCp", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .editor = {.kind = hm::PanelKind::effect, .panel = "multiband_panel"},
};
