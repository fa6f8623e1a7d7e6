/*
 * Binds the bus compressor's description, factory and snapping function into one device record,
 * and declares its second input a sidechain, the key that BusCompressor::process listens to in
 * place of its own input.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/classic/buscomp.h"
#include "engine/dsp/classic/rows.h"
#include "engine/dsp/classic/stepped.h"

namespace {

constexpr std::string_view kFeatures[] = {"compressor", "mastering", "stereo"};

}  // namespace

HM_DEVICE_RECORD(buscomp) = {
    .info = &hm::buscomp_info,
    .make = hm::make_device<hm::BusCompressor>,
    .catalog_position = 25,
    .plugin = {23, "BusC", kFeatures, "Fx|Dynamics", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::sidechain,
    .snap = &hm::snap_buscomp_param,
    .editor = {.kind = hm::PanelKind::effect, .panel = "bus_comp_panel"},
};
