// The EQ's panel: a header row, the curve graph with its band handles, and the selected band's
// strip. The panel keeps only view state; every edit is a parameter write or a band command.
#include <algorithm>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/dsp/eq/rows.h"
#include "panels/fx/eq/band_ops.h"
#include "panels/fx/eq/eq_frame.h"

namespace hm {
namespace {

// The answer of a band-add command started on an earlier frame: the new band is selected.
void take_band_add_answer(EqFrame& f) {
  const auto answer = f.ctx.take_job_result(kEqBandAddJob);
  if (!answer) return;
  if (answer->is_error()) {
    f.ctx.set_status(answer->error_text());
    return;
  }
  if (!answer->is_value()) return;
  const Json& j = answer->json();
  f.view.selected_band.reset();
  if (!j.is_object()) return;
  const auto it = j.find("band");
  if (it == j.end() || !it->is_number()) return;
  const double n = it->get<double>();
  if (n >= 1 && n <= static_cast<double>(kEqBands) && n == std::floor(n))
    f.view.selected_band = static_cast<std::size_t>(n) - 1;
}

// A new track drops the drag unsent and keeps only a selection that is on there.
void check_track(EqFrame& f) {
  EqPanelState& v = f.view;
  if (v.track_name == f.command.track) return;
  v.track_name = f.command.track;
  v.drag = EqDrag{};
  if (!v.selected_band) return;
  const auto on = f.command.params.find(eq_band_spec(*v.selected_band, kEqOn).name);
  if (on == f.command.params.end() || !(on->second > 0.5)) v.selected_band.reset();
}

void read_bands(EqFrame& f) {
  // The EQ rows the context's map holds take the instance's present values (a row the instance
  // lacks, its default): one walk over the instance's rows rather than a name search per row.
  ParamMap snapshot = f.command.params;
  for (const ParamSpec& row : eq_info.params) {
    const auto it = snapshot.find(row.name);
    if (it != snapshot.end()) it->second = row.default_value;
  }
  const PanelInstance& inst = f.ctx.instance;
  for (std::size_t pos = 0; pos < inst.param_count(); ++pos) {
    const auto it = snapshot.find(inst.param_name(pos));
    if (it != snapshot.end()) it->second = inst.load_param(pos);
  }
  for (std::size_t i = 0; i < kEqBands; ++i) f.bands[i] = read_eq_band(snapshot, i);
  const auto scale = snapshot.find("scale");
  f.scale = scale == snapshot.end() ? 1.0 : scale->second;
  const auto solo = snapshot.find("solo_band");
  f.solo = solo == snapshot.end() ? 0 : eq_solo_number(solo->second);
}

void read_readouts(EqFrame& f) {
  f.has_taps = f.env.meters != nullptr;
  const auto values = TapSet::read_values(f.env.meters.get(), f.env.live, 0, kEqBands + 1);
  std::copy_n(values.begin(), kEqBands, f.readouts.begin());
  f.make_up_db = values[kEqBands];
}

}  // namespace

// [gui-thread] Draws and handles the whole EQ panel for one frame.
void eq_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  EqPanelState& view = env.state<EqPanelState>();
  EqFrame f{.env = env, .ctx = env.ctx, .command = command, .view = view, .dl = dl,
            .layout = eq_layout(rect, view.range_db), .selected = {}, .hover = {}};
  take_band_add_answer(f);
  check_track(f);
  read_bands(f);
  read_readouts(f);
  f.dim = muted_look(command);
  f.sample_rate = std::max(env.project ? env.project->sample_rate : 48000.0, 8000.0);
  if (view.selected_band && !f.band_on(view.selected_band) && !view.drag.active()) view.selected_band.reset();
  f.selected = view.selected_band;

  draw_eq_graph_under(f);
  eq_graph_interaction(f);
  draw_eq_graph_over(f);
  draw_eq_header(f);
  draw_eq_strip(f);
}

HM_EFFECT_PANEL(eq_panel, &delete_hovered_eq_band);

}  // namespace hm
