/*
 * Turns band edits into parameter writes. An edit of an existing band collects its fields in one
 * JSON object through put_eq_band_field and hands it over in a single set_params_json call; adding
 * a band instead builds command arguments and starts a background job. Bands are indexed from 0
 * here, while the solo_band parameter counts from 1.
 */
#include "panels/fx/eq/band_ops.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/util/numerics.h"
#include "panels/fx/eq/eq_panel_state.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// JSON has no form for NaN or infinity, so they are replaced before they reach the object.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

constexpr bool is_cut(std::uint8_t type) { return type == kEqLowCut || type == kEqHighCut; }

}  // namespace

void put_eq_band_field(std::size_t band, Json& object, std::size_t field, double value) {
  if (band >= kEqBands || field >= kEqBandFields) return;
  object[std::string(eq_band_spec(band, field).name)] = number_or_null(value);
}

void set_eq_band_fields(EqBandOpCtx ctx, std::size_t band, std::span<const EqFieldPair> pairs,
                        std::optional<std::string_view> gesture) {
  Json object = Json::object();
  for (const auto& [field, value] : pairs) put_eq_band_field(band, object, field, value);
  ctx.panel.set_params_json(object, gesture);
}

void set_eq_band_type(EqBandOpCtx ctx, std::size_t band, const EqBandParams& now, std::uint8_t new_type) {
  if (new_type == now.type || new_type > kEqMaxType) return;
  // Room for the most that one change can write: type, Q and slope.
  EqFieldPair pairs[3];
  std::size_t n = 0;
  pairs[n++] = {kEqType, new_type};
  // The present type is used as a table index below, so a value beyond the last type is limited
  // first.
  const std::uint8_t old_type = std::min(now.type, kEqMaxType);
  if (kEqQFamily[old_type] != kEqQFamily[new_type]) pairs[n++] = {kEqQ, kEqDefaultQ[new_type]};
  // Going from shelf to cut keeps Q, as both are in family 2, but sets the slope; going from one
  // cut to the other keeps both.
  if (is_cut(new_type) && !is_cut(old_type)) pairs[n++] = {kEqSlope, 24};
  set_eq_band_fields(ctx, band, std::span(pairs, n));
}

void delete_eq_band(EqBandOpCtx ctx, std::size_t band) {
  if (band >= kEqBands) return;
  Json object = Json::object();
  put_eq_band_field(band, object, kEqOn, 0);
  put_eq_band_field(band, object, kEqBypass, 0);
  put_eq_band_field(band, object, kEqDynRange, 0);
  // NaN and negative solo values compare unequal to every band number.
  if (round_half_away(ctx.panel.param_value("solo_band")) == static_cast<double>(band + 1)) object["solo_band"] = 0;
  ctx.panel.set_params_json(object);
  // `band` is a copy, so a caller may pass the very selection that is reset here, as
  // delete_hovered_eq_band does.
  if (ctx.selected == band) ctx.selected.reset();
}

Json eq_band_add_args(std::string_view target, std::string_view plugin, std::uint8_t type, double freq_hz,
                      double gain_db) {
  type = std::min(type, kEqMaxType);
  Json args = Json::object();
  args["target"] = target;
  args["plugin"] = plugin;
  args["freq"] = number_or_null(snap_to_step(UnitKind::Hz, clamp_to(freq_hz, 10.0, 30000.0)));
  args["type"] = kEqTypeNames[type];
  // Rounds in tenths: 3.26 becomes 32.6, then 33, then 3.3. Types without gain get no "gain" entry
  // at all.
  if (eq_type_has_gain(type)) args["gain"] = number_or_null(round_half_away(clamp_to(gain_db, -30.0, 30.0) * 10) / 10);
  if (is_cut(type)) args["slope"] = 24;
  return args;
}

void request_eq_band_add(EqBandOpCtx ctx, std::string_view target, std::string_view plugin, std::uint8_t type,
                         double freq_hz, double gain_db) {
  ctx.panel.run_command_async(kEqBandAddJob, "eq_band_add", eq_band_add_args(target, plugin, type, freq_hz, gain_db));
}

bool delete_hovered_eq_band(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command) {
  EqPanelState* eq = state.find_panel_state<EqPanelState>();
  const DeviceRecord* record = find_device_record(command.device);
  // The pointer and selection tests stand before the reads that depend on them, so their order
  // matters. An age of exactly 0.25 s still counts as hovered.
  if (!record || record->editor.panel != "eq_panel" || !eq || !eq->selected_band || ctx.now - eq->hover_time > 0.25)
    return false;
  delete_eq_band(EqBandOpCtx{ctx, eq->selected_band}, *eq->selected_band);
  return true;
}

}  // namespace hm
