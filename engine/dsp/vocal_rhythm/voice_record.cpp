#include "engine/device/device_record.h"
#include "engine/dsp/vocal_rhythm/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"pitch-shifter", "stereo"};

}  // namespace

HM_DEVICE_RECORD(voice) = {
    .info = &hm::voice_info,
    .catalog_position = 30,
    .plugin = {11, "Voic", kFeatures, "Fx|Pitch Shift", hm::DeviceKind::AudioEffect},
    .takes_project_key = true,
    .editor = {.kind = hm::PanelKind::effect, .panel = "voice_panel", .panel_pending = true},
};
