/*
 * Declares the opto compressor's device record, which ties together the catalog entry, the
 * factory, the plugin details and the editor panel; its snap rule turns `limit` into exactly 0 or
 * 1.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/classic/opto.h"
#include "engine/dsp/classic/rows.h"
#include "engine/dsp/classic/stepped.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "mixing", "stereo"};

}  // namespace

HM_DEVICE_RECORD(opto) = {
    .info = &hm::opto_info,
    .make = hm::make_device<hm::OptoCompressor>,
    .catalog_position = 24,
    .plugin = {22, "Opto", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .snap = &hm::snap_opto_param,
    .editor = {.kind = hm::PanelKind::effect, .panel = "opto_panel"},
};
