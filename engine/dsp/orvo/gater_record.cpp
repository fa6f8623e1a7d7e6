/*
 * Describes the gater as an audio effect: its info and a GateUnit built through the effect-unit
 * factory, joined with its catalog place, plug-in identity and editor panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/gate_unit.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"glitch", "stereo"};

}  // namespace

HM_DEVICE_RECORD(gater) = {
    .info = &hm::gater_info,
    .make = hm::make_fx_unit_device<hm::GateUnit, hm::gater_info>,
    .catalog_position = 39,
    .catalog_kept_apart = true,
    .plugin = {42, "Gatr", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .editor = {.kind = hm::PanelKind::effect, .panel = "gater_panel"},
};
