/*
 * Registers the transient shaper as a stereo audio effect, joining its info, a factory for its
 * class, its plugin details and its panel, with no second input named.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/more/rows.h"
#include "engine/dsp/more/transient.h"

namespace {

constexpr std::string_view kFeatures[] = {"transient-shaper", "stereo"};

}  // namespace

HM_DEVICE_RECORD(transient) = {
    .info = &hm::transient_info,
    .make = hm::make_device<hm::TransientShaper>,
    .catalog_position = 12,
    .plugin = {25, "Trns", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "transient_panel"},
};
