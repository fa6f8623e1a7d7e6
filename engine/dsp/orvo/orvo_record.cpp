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

// The host shows option words with blanks; its labels count from the row's minimum, so the two
// rate rows that start at 1 drop "off".
std::optional<std::vector<std::string>> orvo_host_enum_labels(std::size_t row) {
  const auto options = hm::orvo_enum_options(row);
  if (!options) return std::nullopt;
  const std::size_t first = hm::round_to<std::size_t>(hm::OrvoParamTable[row].min);
  std::vector<std::string> labels;
  for (std::size_t i = first; i < options->size(); ++i) {
    std::string label((*options)[i]);
    for (char& c : label)
      if (c == '_') c = ' ';
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace

HM_DEVICE_RECORD(orvo) = {
    .info = &hm::orvo_info,
    .catalog_position = 16,
    .plugin = {0, "Orvo", kFeatures, "Instrument|Synth", hm::DeviceKind::Instrument},
    .main_thread_only = &orvo_main_thread_only,
    .stepped_units = kSteppedUnits,
    .enum_labels_from_help = false,
    .enum_labels = &orvo_host_enum_labels,
    .editor = {.kind = hm::PanelKind::orvo, .size = hm::EditorSize{1280, 800, 1180, 760}},
    .command_order = 3,
    .set_params = &hm::orvo_fx_set_params,
};
