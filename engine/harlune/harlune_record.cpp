#include "engine/device/device_record.h"
#include "engine/harlune/rows.h"

namespace {

constexpr std::string_view kFeatures[] = {"chords", "utility"};

}  // namespace

HM_DEVICE_RECORD(harlune) = {
    .info = &hm::harlune_info,
    .catalog_position = 41,
    .catalog_kept_apart = true,
    .plugin = {8, "Hrln", kFeatures, "Fx|Tools", hm::DeviceKind::NoteEffect},
    .editor = {.kind = hm::PanelKind::harlune, .size = hm::EditorSize{1280, 800, 1100, 700}},
    .command_order = 5,
};
