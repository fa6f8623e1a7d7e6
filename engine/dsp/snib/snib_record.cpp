#include "engine/device/device_record.h"
#include "engine/dsp/snib/rows.h"
#include "engine/dsp/snib/snib.h"

namespace {

constexpr std::string_view kFeatures[] = {"sampler", "stereo"};

}  // namespace

HM_DEVICE_RECORD(snib) = {
    .info = &hm::snib_info,
    .make = hm::make_device<hm::SnibDevice>,
    .catalog_position = 19,
    .plugin = {3, "Snib", kFeatures, "Instrument|Sampler", hm::DeviceKind::Instrument},
    .editor = {.kind = hm::PanelKind::snib, .size = hm::EditorSize{1280, 800, 1140, 700}},
    .command_order = 2,
};
