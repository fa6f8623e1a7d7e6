#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "stereo"};

}  // namespace

HM_DEVICE_RECORD(pump) = {
    .info = &hm::pump_info,
    .catalog_position = 40,
    .catalog_kept_apart = true,
    .plugin = {44, "Pump", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .editor = {.kind = hm::PanelKind::effect},
};
