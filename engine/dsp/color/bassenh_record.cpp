/*
 * Declares the bass enhancer's device record: catalog entry, factory, plugin details and editor
 * panel. It sets no snap rule, as the parameters are continuous.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/color/bassenh.h"
#include "engine/dsp/color/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"mixing", "stereo"};

}  // namespace

HM_DEVICE_RECORD(bassenh) = {
    .info = &hm::bassenh_info,
    .make = hm::make_device<hm::BassEnhancer>,
    .catalog_position = 29,
    .plugin = {28, "BsEn", kFeatures, "Fx|Restoration", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "bass_enhancer_panel"},
};
