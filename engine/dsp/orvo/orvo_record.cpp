#include "engine/commands/orvo.h"
#include "engine/device/device_record.h"
#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/rows.h"
#include "engine/util/numerics.h"

namespace {

constexpr std::string_view kFeatures[] = {"synthesizer", "stereo"};

constexpr std::string_view kSteppedUnits[] = {"oct", "slot", "steps", "voices"};

// The effects rack's compressor and reverb rows rebuild device tables and a wavetable may have to
// be built first, so the main thread applies them (the deferred rows of the table).
bool orvo_main_thread_only(std::size_t row, std::string_view name) {
  return name.ends_with("_table") || (row >= 411 && row <= 415) || (row >= 430 && row <= 434);
}

}  // namespace

HM_DEVICE_RECORD(orvo) = {
    .info = &hm::orvo_info,
    .catalog_position = 16,
    .plugin = {0, "Orvo", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .main_thread_only = &orvo_main_thread_only,
    .stepped_units = kSteppedUnits,
    .enum_labels_from_help = false,
    .enum_options = &hm::orvo_enum_options,
    .editor = {.kind = hm::PanelKind::orvo, .size = hm::EditorSize{1280, 800, 1180, 760}},
    .commands = &hm::orvo_command,
    .command_order = 3,
    .set_params = &hm::orvo_fx_set_params,
};
