/*
 * Ties the FET compressor's parameter info, factory, plugin entry and panel into one device
 * record; its snap function is the one FetCompressor::apply_params calls for the ratio.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/classic/fet.h"
#include "engine/dsp/classic/rows.h"
#include "engine/dsp/classic/stepped.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "mixing", "stereo"};

}  // namespace

HM_DEVICE_RECORD(fet) = {
    .info = &hm::fet_info,
    .make = hm::make_device<hm::FetCompressor>,
    .catalog_position = 23,
    .plugin = {21, "FetC", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .snap = &hm::snap_fet_param,
    .editor = {.kind = hm::PanelKind::effect, .panel = "fet_panel"},
};
