/*
 * Fills in one device record that ties the gate's catalog entry, its factory and its editor panel
 * together.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/builtin/gate.h"
#include "engine/dsp/builtin/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"gate", "expander", "stereo"};

}  // namespace

// The second input is a sidechain because Gate::process takes its key from that pair when it is
// usable, and from its own input otherwise.
HM_DEVICE_RECORD(gate) = {
    .info = &hm::gate_info,
    .make = hm::make_device<hm::Gate>,
    .catalog_position = 2,
    .plugin = {17, "Gate", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .editor = {.kind = hm::PanelKind::effect, .panel = "gate_panel"},
};
