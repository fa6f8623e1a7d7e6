/*
 * Registers the multiband compressor as a device of its own, joining its description to a factory
 * instantiated from a generic template for hm::OttUnit.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/comp_unit.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "stereo"};

}  // namespace

HM_DEVICE_RECORD(ott) = {
    .info = &hm::ott_info,
    .make = hm::make_fx_unit_device<hm::OttUnit, hm::ott_info>,
    .catalog_position = 38,
    .catalog_kept_apart = true,
    .plugin = {39, "MbSq", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "ott_panel"},
};
