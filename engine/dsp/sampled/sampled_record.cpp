#include "engine/device/device_record.h"
#include "engine/dsp/sampled/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"sampler", "stereo"};

}  // namespace

HM_DEVICE_RECORD(sampled) = {
    .info = &hm::sampled_info,
    .catalog_position = 20,
    .plugin = {4, "Smpl", kFeatures, "Instrument|Sampler", hm::DeviceKind::Instrument},
    .editor = {.kind = hm::PanelKind::pellum, .size = hm::EditorSize{1280, 800, 960, 600}},
    .command_order = 7,
};
