// The EQ graph's pointer handling: picking and dragging bands (frequency and gain, Q with Ctrl,
// the dynamic range by its own handle, listening with Alt), clicks, double clicks, the wheel
// and the band menu. A drag or a wheel burst reaches the host as one gesture.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "engine/util/numerics.h"
#include "panels/fx/eq/eq_frame.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/response.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// Least time between two sends of one drag, on the f.env.time clock. Values that arrive sooner
// replace each other in the pending edits, and the end of the drag sends the last ones without
// waiting.
constexpr double kSendInterval = 0.033;

// Rounds to the nearest multiple of step, halves away from zero: 3.14 at step 0.1 gives 3.1, and
// -0.25 gives -0.3.
double round_to_step(double v, double step) { return round_half_away(v / step) * step; }

// Writes the collected edits under the drag's own tag, then empties them so that a later call with
// nothing new returns at once. Each send of a drag carries the same gesture serial, which is what
// joins them into one gesture.
void send_pending(EqFrame& f) {
  EqDrag& d = f.view.drag;
  if (d.pending.empty()) return;
  d.last_send_time = f.env.time;
  f.ctx.set_params_json(d.pending, drag_tag(d.gesture));
  d.pending = Json::object();
}

// Point `at` is where the button went down, not where the pointer is once the drag is recognised.
// The dynamic handle is tried first, so it wins where it overlaps a band handle. With no hit, the
// selection and the drag state stay as they were.
void start_drag(EqFrame& f, ImVec2 at) {
  const EqLayout& l = f.layout;
  const auto b = l.freq_axis();
  std::optional<std::size_t> band =
      hit_eq_dynamic_handle(f.selected, f.bands, {at.x, at.y}, b, l.vertical(), f.scale);
  const bool range = band.has_value();
  if (!band) band = hit_eq_band_handle(f.bands, l, f.scale, f.selected, at);
  if (!band) return;
  f.view.selected_band = band;
  EqDrag& d = f.view.drag;
  // The reset clears old pending edits and the last send time before the new drag fills in its own
  // fields.
  d = EqDrag{};
  d.band = *band;
  d.gesture = next_drag_serial();
  d.pointer_start = at;
  // The handle's own position is kept beside the pointer's, so grabbing a handle off its centre
  // moves it by the pointer's travel and does not make it jump to the pointer.
  d.handle_start = range ? eq_range_handle_point(l, f.bands[*band], f.scale) : eq_handle_point(l, f.bands[*band], f.scale);
  d.copy = f.bands[*band];
  d.range = range;
  d.phase = EqDrag::Phase::dragging;
}

// The values of the drag at pointer p go into the pending edits.
void update_drag(EqFrame& f, ImVec2 p) {
  const ImGuiIO& io = ImGui::GetIO();
  const EqLayout& l = f.layout;
  EqDrag& d = f.view.drag;
  // Shift scales the whole travel since the press, not the step since the last frame: 40 points
  // count as 10.
  const float fine = io.KeyShift ? 0.25f : 1.0f;
  const float dy = fine * (p.y - d.pointer_start.y);
  const float hy = clamp_to(d.handle_start.y + dy, l.graph.min.y, l.graph.max.y);
  const auto put = [&](std::size_t field, double v) { put_eq_band_field(d.band, d.pending, field, v); };
  if (d.range) {
    // The axis shows gain times scale, so the height is divided by scale before the band's gain is
    // taken off: a handle at 9 dB with scale 1.5 and gain 2 gives a range of 4. A scale near zero
    // writes nothing, which avoids the division.
    if (f.scale > 0.01) put(kEqDynRange, round_to_step(clamp_to(l.db_at(hy) / f.scale - d.copy.gain, -30.0, 30.0), 0.1));
  } else if (io.KeyCtrl) {
    // Each point changes Q by the same ratio, counted from the Q at the press. Dragging up raises
    // it: 58 points up about doubles it.
    put(kEqQ, round_to_step(clamp_to(d.copy.q * std::exp(-0.012 * dy), 0.05, 40.0), 0.01));
  } else {
    const float x = clamp_to(d.handle_start.x + fine * (p.x - d.pointer_start.x), l.graph.min.x, l.graph.max.x);
    put(kEqFreq, snap_to_step(UnitKind::Hz, clamp_to(l.hz_at(x), 10.0, 30000.0)));
    // A band whose type has no gain moves only sideways.
    if (eq_type_has_gain(d.copy.type) && f.scale > 0.01)
      put(kEqGain, round_to_step(clamp_to(l.db_at(hy) / f.scale, -30.0, 30.0), 0.1));
    // The phase change makes this happen once per drag, and letting go of Alt does not undo it;
    // end_drag does. The parameter counts bands from 1, as 0 means none: band index 2 writes 3.
    if (io.KeyAlt && d.phase == EqDrag::Phase::dragging) {
      d.phase = EqDrag::Phase::listening;
      d.pending["solo_band"] = static_cast<double>(d.band + 1);
    }
  }
}

// Listening is switched off before the send, so it travels with the last edits under the same tag.
// If the switch-on is still pending, the 0 replaces it. The phase is cleared last, since it alone
// tells the rest of the panel that a drag is active.
void end_drag(EqFrame& f) {
  EqDrag& d = f.view.drag;
  if (d.phase == EqDrag::Phase::listening) d.pending["solo_band"] = 0.0;
  send_pending(f);
  d.phase = EqDrag::Phase::none;
}

// On the background this asks for a new band at the point; on a band with gain it sets a gain that
// is not already zero back to 0. On other bands it does nothing.
void double_click(EqFrame& f, ImVec2 p) {
  const EqLayout& l = f.layout;
  const auto hit = hit_eq_band_handle(f.bands, l, f.scale, f.selected, p);
  if (!hit) {
    const double hz = l.hz_at(p.x);
    double db = f.scale > 0.01 ? l.db_at(p.y) / f.scale : 0.0;
    // A point within 4% of the axis range of the zero line counts as 0 dB: under 0.48 dB when the
    // range is 12.
    if (std::fabs(db) < 0.04 * l.range) db = 0.0;
    request_eq_band_add(f.ops(), f.command.track, kEqPluginTrack, eq_added_type(hz), hz, db);
  } else if (eq_type_has_gain(f.bands[*hit].type) && std::fabs(f.bands[*hit].gain) > 1e-9) {
    const EqFieldPair zero[] = {{kEqGain, 0.0}};
    set_eq_band_fields(f.ops(), *hit, zero);
  }
}

void wheel(EqFrame& f, bool hovered) {
  const float s = ImGui::GetIO().MouseWheel;
  if (s == 0.0f || !hovered) return;
  const std::optional<std::size_t> band = f.hover ? f.hover : f.selected;
  if (!band || *band >= kEqBands) return;
  EqPanelState& v = f.view;
  // Wheel steps at most half a second apart share one serial and so form one gesture. The time is
  // renewed at each step, so a long steady scroll stays one burst.
  if (f.env.time - v.last_wheel_time > 0.5) v.wheel_gesture = next_drag_serial();
  v.last_wheel_time = f.env.time;
  const double q = f.bands[*band].q;
  const double next = eq_wheel_q(q, s);
  // No write goes out when the wheel leaves Q where it was.
  if (std::fabs(next - q) > 1e-9) {
    const EqFieldPair pair[] = {{kEqQ, next}};
    set_eq_band_fields(f.ops(), *band, pair, drag_tag(v.wheel_gesture));
  }
}

}  // namespace

// Hover is worked out first because the wheel and the cursor use it. Selections made here go to
// the panel state, while f.selected keeps the value from the start of the frame, so a newly picked
// band is drawn as selected from the next frame.
void eq_graph_interaction(EqFrame& f) {
  const EqLayout& l = f.layout;
  EqPanelState& v = f.view;
  const ImGuiIO& io = ImGui::GetIO();
  const Response r = interact(l.graph.min, l.graph.max, widget_id("eq_graph", f.command.track, "graph"));
  const bool pointer_known = ImGui::IsMousePosValid();
  const ImVec2 p = io.MousePos;

  // 1. What is under the pointer.
  ImGuiMouseCursor cursor = ImGuiMouseCursor_Hand;
  f.hover.reset();
  if (r.hovered && pointer_known) {
    const auto dyn = hit_eq_dynamic_handle(f.selected, f.bands, {p.x, p.y}, l.freq_axis(), l.vertical(), f.scale);
    f.hover = dyn ? dyn : hit_eq_band_handle(f.bands, l, f.scale, f.selected, p);
    if (dyn) cursor = ImGuiMouseCursor_ResizeNS;
  }
  // An active drag counts as hovering even when the pointer has left the graph.
  if (r.hovered || v.drag.active()) v.hover_time = f.env.time;

  // 2. Drags.
  if (r.drag_started && ImGui::IsMouseDown(ImGuiMouseButton_Left)) start_drag(f, io.MouseClickedPos[0]);
  if (r.dragged && v.drag.active()) {
    if (pointer_known) update_drag(f, p);
    if (!v.drag.pending.empty() && f.env.time - v.drag.last_send_time >= kSendInterval) send_pending(f);
  }
  // The second test ends a drag for which neither a start, a move nor a stop is reported this
  // frame, so that listening does not stay on.
  if (v.drag.active() && (r.drag_stopped || (!r.drag_started && !r.dragged))) end_drag(f);

  // 3. Clicks.
  const bool secondary = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
  // The double click is tested first, so it does not also run the single click's selection change.
  if (r.double_clicked && pointer_known) {
    double_click(f, p);
  } else if (r.clicked) {
    v.selected_band = pointer_known ? hit_eq_band_handle(f.bands, l, f.scale, f.selected, p) : std::nullopt;
  }
  // The menu stays open over later frames while the pointer moves, so its target and point are
  // stored once, when it opens.
  if (secondary && pointer_known) {
    v.menu_target = hit_eq_band_handle(f.bands, l, f.scale, f.selected, p);
    v.menu_hz = l.hz_at(p.x);
    v.menu_db = f.scale > 0.01 ? l.db_at(p.y) / f.scale : 0.0;
    if (v.menu_target) v.selected_band = v.menu_target;
  }
  wheel(f, r.hovered);
  if (f.hover || v.drag.active()) ImGui::SetMouseCursor(v.drag.active() ? ImGuiMouseCursor_ResizeAll : cursor);

  // 4. The band menu, kept open by the toolkit's popup.
  const ImGuiID popup = derived_id(r.id, "menu");
  if (secondary) ImGui::OpenPopupEx(popup);
  if (r.clicked && ImGui::IsPopupOpen(popup, 0)) ImGui::ClosePopupToLevel(0, true);
  ImGui::SetNextWindowSizeConstraints({150.0f, 0.0f}, {FLT_MAX, FLT_MAX});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8.0f, 6.0f});
  const bool open = ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  // The padding is read when the window begins, so it is popped here, before the contents and
  // whether or not the popup is open. EndPopup, in contrast, belongs only to an open one.
  ImGui::PopStyleVar();
  if (open) {
    eq_band_menu(v.menu_target, f.bands, f.ops(), f.command.track, v.menu_hz, v.menu_db);
    ImGui::EndPopup();
  }
}

}  // namespace hm
