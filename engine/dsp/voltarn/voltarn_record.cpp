#include "engine/device/device_record.h"
#include "engine/dsp/voltarn/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"distortion", "stereo"};

}  // namespace

HM_DEVICE_RECORD(voltarn) = {
    .info = &hm::voltarn_info,
    .catalog_position = 9,
    .plugin = {10, "Vltn", kFeatures, "Fx|Distortion", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::voltarn, .size = hm::EditorSize{1280, 800, 1160, 740}},
    .command_order = 1,
};
