/*
 * Registers the amp by joining its parameter info, factory, plugin data and editor panel in one
 * record.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/more/amp.h"
#include "engine/dsp/more/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "stereo"};

}  // namespace

// The factory is tied to the Amp class here.
HM_DEVICE_RECORD(amp) = {
    .info = &hm::amp_info,
    .make = hm::make_device<hm::Amp>,
    .catalog_position = 8,
    .plugin = {31, "Ampl", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "amp_panel"},
};
