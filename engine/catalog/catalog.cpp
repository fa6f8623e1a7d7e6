#include "engine/catalog/catalog.h"

#include <array>

#include "engine/dsp/builtin/rows.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/dsp/classic/rows.h"
#include "engine/dsp/click/rows.h"
#include "engine/dsp/color/rows.h"
#include "engine/dsp/drums/rows.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/dsp/echo/rows.h"
#include "engine/dsp/eq/rows.h"
#include "engine/dsp/modfx/rows.h"
#include "engine/dsp/more/rows.h"
#include "engine/dsp/orvo/rows.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/dsp/snib/rows.h"
#include "engine/dsp/space/rows.h"
#include "engine/dsp/synth/rows.h"
#include "engine/dsp/tune/rows.h"
#include "engine/dsp/vocal_rhythm/rows.h"
#include "engine/dsp/vocoder/rows.h"
#include "engine/harlune/rows.h"
#include "engine/voltarn/rows.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::size_t kTableRows = 38;

const std::array<const DeviceInfo*, 46> kEntries{
    // The searched table, in order.
    &eq_info, &compressor_info, &gate_info, &deesser_info, &saturator_info, &limiter_info,
    &delay_info, &reverb_info, &amp_info, &voltarn_info, &multiband_info, &imager_info,
    &transient_info, &chorus_info, &tune_info, &synth_info, &orvo_info, &drums_info,
    &druvon_info, &snib_info, &sampled_info, &calmyr_info, &click_info, &fet_info, &opto_info,
    &buscomp_info, &clipper_info, &tubeeq_info, &retro_info, &bassenh_info, &voice_info,
    &resonance_info, &rider_info, &halftime_info, &vocoder_info, &phaser_info, &flanger_info,
    &tremolo_info,
    // Kept apart, reached by their whole id after the table.
    &ott_info, &gater_info, &pump_info, &harlune_info, &shimmer_info, &distortion_info,
    &shifter_info, &autowah_info};

}  // namespace

const DeviceInfo* device_info(std::string_view id) {
  if (equals_ignoring_ascii_case(id, "galdren")) id = "calmyr";
  for (std::size_t i = 0; i < kTableRows; ++i)
    if (kEntries[i]->id == id) return kEntries[i];
  for (std::size_t i = kTableRows; i < kEntries.size(); ++i)
    if (kEntries[i]->id == id) return kEntries[i];
  return nullptr;
}

std::span<const DeviceInfo* const> catalog_entries() { return kEntries; }

std::optional<std::size_t> param_index(std::span<const ParamSpec> params, std::string_view name) {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return i;
  return std::nullopt;
}

bool device_takes_sidechain(std::string_view id) {
  constexpr std::string_view kIds[] = {"gate", "pump", "buscomp", "vocoder", "multiband", "compressor"};
  for (auto k : kIds)
    if (k == id) return true;
  return false;
}

}  // namespace hm
