#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"glitch", "stereo"};

}  // namespace

HM_DEVICE_RECORD(gater) = {
    .info = &hm::gater_info,
    .catalog_position = 39,
    .catalog_kept_apart = true,
    .plugin = {42, "Gatr", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect},
};
