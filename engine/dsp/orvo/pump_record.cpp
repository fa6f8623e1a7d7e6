/*
 * Registers the pump effect with the engine, tying its parameter description to a factory that
 * wraps PumpUnit and adding the catalogue place, plugin identity, sidechain second input and
 * editor panel.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/dsp/orvo/rack/pump_unit.h"
#include "engine/dsp/orvo/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "stereo"};

}  // namespace

HM_DEVICE_RECORD(pump) = {
    .info = &hm::pump_info,
    .make = hm::make_fx_unit_device<hm::PumpUnit, hm::pump_info>,
    .catalog_position = 40,
    .catalog_kept_apart = true,
    .plugin = {44, "Pump", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .editor = {.kind = hm::PanelKind::effect, .panel = "pump_panel"},
};
