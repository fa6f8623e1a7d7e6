/*
 * Registers the auto-wah as a filter effect, built through a factory template that takes a rack
 * unit and an info entry.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"filter", "stereo"};

}  // namespace

// The info appears both as a field and as a template argument; the two must name the same entry.
HM_DEVICE_RECORD(autowah) = {
    .info = &hm::autowah_info,
    .make = hm::make_fx_unit_device<hm::WahUnit, hm::autowah_info>,
    .catalog_position = 45,
    .catalog_kept_apart = true,
    .plugin = {43, "AWah", kFeatures, "Fx|Filter", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "autowah_panel"},
};
