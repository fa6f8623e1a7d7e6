/*
 * Turns a control's per-frame Response into values to show, send and commit, keeping the drag in
 * widget memory between frames. The start of a drag captures the host value and a serial, and that
 * serial covers the whole gesture, settling included. step has to run every frame with the same
 * response id, because the id finds the stored drag again.
 */
#include "panels/widgets/drag_state.h"

#include <atomic>
#include <cmath>
#include <string>

namespace hm {
namespace {

std::atomic<std::uint64_t> g_serials{1};

DragOutcome idle_answer(ImGuiID key, double host_value) {
  // Clears only an existing entry, so a control that was never dragged gets no memory. Each idle
  // frame still takes a fresh serial.
  if (DragState* kept = widget_memory<DragState>(key)) *kept = DragState{};
  return {std::nullopt, std::nullopt, host_value, next_drag_serial(), false};
}

}  // namespace

std::uint64_t next_drag_serial() { return g_serials.fetch_add(1, std::memory_order_relaxed); }

std::string drag_tag(std::uint64_t serial) { return "ui-" + std::to_string(serial); }

DragOutcome DragState::step(const Response& response, double host_value, DragMapping mapping) {
  const ImGuiIO& io = ImGui::GetIO();
  const double now = ImGui::GetTime();
  const ImGuiID key = derived_id(response.id, "drag_state");
  DragState* kept = widget_memory<DragState>(key);
  DragState s = kept ? *kept : DragState{};

  if (response.drag_started) {
    s = DragState{};
    s.phase = Phase::Dragging;
    s.start_value = s.value = s.last_sent = host_value;
    s.last_send_time = now;
    s.serial = next_drag_serial();
  } else if (s.phase == Phase::Idle) {
    return idle_answer(key, host_value);
  } else if (s.phase == Phase::Settling) {
    if (std::fabs(host_value - s.value) < kDragSettleTolerance || now - s.settle_start > kDragSettleTimeout) {
      return idle_answer(key, host_value);
    }
    return {std::nullopt, std::nullopt, s.value, s.serial, false};
  }

  if (response.dragged) {
    const ImVec2 press = io.MouseClickedPos[ImGuiMouseButton_Left];
    if (ImGui::IsMousePosValid(&press) && ImGui::IsMousePosValid(&io.MousePos)) {
      // The offset is measured from the press and applied to the start value, so sends skipped by
      // the interval lose no movement.
      s.value = mapping(s.start_value, io.MousePos.x - press.x, io.MousePos.y - press.y, io.KeyShift);
    }
    DragOutcome out{std::nullopt, std::nullopt, s.value, s.serial, true};
    if (std::fabs(s.value - s.last_sent) > kDragChangeThreshold && now - s.last_send_time >= kDragSendInterval) {
      out.send = s.value;
      s.last_sent = s.value;
      s.last_send_time = now;
    }
    widget_memory_put(key, s);
    return out;
  }
  // A release back at the start value commits nothing and goes straight to idle.
  if (response.drag_stopped && std::fabs(s.value - s.start_value) > kDragChangeThreshold) {
    s.phase = Phase::Settling;
    s.settle_start = now;
    widget_memory_put(key, s);
    return {s.value, std::nullopt, s.value, s.serial, false};
  }
  return idle_answer(key, host_value);
}

}  // namespace hm
