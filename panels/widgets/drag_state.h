#pragma once
// The drag state machine every drag-driven control runs once per frame: pointer movement
// since the press becomes a value through the control's mapping; values go out at most
// every 0.033 s and once more on release; afterwards the control keeps showing its own
// value until the stored value caught up (or 0.5 s passed).
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "panels/widgets/response.h"

namespace hm {

// A borrowed callable; the callee never keeps it past the call.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit on purpose, like a plain function pointer
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); }) {}
  R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, A...);
};

// (value at drag start, dx, dy in points since the press with y downwards, Shift held) -> value
using DragMapping = FunctionRef<double(double, float, float, bool)>;

struct DragOutcome {
  std::optional<double> commit;  // final value of a drag that just ended with a change
  std::optional<double> send;    // a value to send now, during the drag
  double shown = 0.0;
  std::uint64_t serial = 0;
  bool dragging = false;
};

inline constexpr double kDragSendInterval = 0.033;
inline constexpr double kDragChangeThreshold = 1e-12;
inline constexpr double kDragSettleTolerance = 1e-9;
inline constexpr double kDragSettleTimeout = 0.5;

// [gui-thread] The next drag serial, shared by every drag and numeric field of the process.
std::uint64_t next_drag_serial();

struct DragState {
  enum class Phase : std::uint8_t { Dragging, Settling, Idle };
  Phase phase = Phase::Idle;
  double settle_start = 0.0;
  double start_value = 0.0;
  double value = 0.0;
  std::uint64_t serial = 0;
  double last_sent = 0.0;
  double last_send_time = 0.0;

  // [gui-thread] One frame of the control whose response this is.
  static DragOutcome step(const Response& response, double host_value, DragMapping mapping);
};

// The gesture tag of a drag's values: "ui-" and the serial.
std::string drag_tag(std::uint64_t serial);

}  // namespace hm
