/*
 * Registers the chorus by joining its parameter info, factory, plugin data and editor panel in one
 * record.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/more/chorus.h"
#include "engine/dsp/more/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"chorus", "stereo"};

}  // namespace

// The factory is tied to the Chorus class here.
HM_DEVICE_RECORD(chorus) = {
    .info = &hm::chorus_info,
    .make = hm::make_device<hm::Chorus>,
    .catalog_position = 13,
    .plugin = {34, "Chrs", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "chorus_panel"},
};
