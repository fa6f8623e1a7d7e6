/*
 * Ties the shimmer reverb's catalog entry to the factory for its effect unit, its plugin listing
 * and its editor panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/shimmer_unit.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"reverb", "pitch-shifter", "stereo"};

}  // namespace

// The pointer in `.info` and the factory's template argument must name the same entry.
HM_DEVICE_RECORD(shimmer) = {
    .info = &hm::shimmer_info,
    .make = hm::make_fx_unit_device<hm::ShimmerUnit, hm::shimmer_info>,
    .catalog_position = 42,
    .catalog_kept_apart = true,
    .plugin = {38, "Shmr", kFeatures, "Fx|Reverb", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "shimmer_panel"},
};
