#pragma once
// Value texts of the panels and the mapping between a value and a knob position (0..1).
// Pure functions; the host's value texts follow the shell's own rules instead.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/params.h"

namespace hm {

enum class UnitKind : std::uint8_t {
  Hz = 0,
  Db = 1,
  Plain = 2,
  Percent = 3,
  Ms = 4,
  Ratio = 5,
  Cents = 6,
  Semitones = 7,
  Note = 8,
};

inline constexpr std::array<std::string_view, 12> NOTE_NAMES = {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The kind a catalog unit text selects; Cents, Semitones and Note are only ever passed in.
// [any-thread]
std::optional<UnitKind> unit_kind_of(std::string_view unit);
// "Hz", "Q", "ms" and ":1": shown on a logarithmic curve when the minimum is above 0.
// [any-thread]
bool is_log_unit(std::string_view unit);

// [gui-thread]
std::string format_value(UnitKind kind, double value);
// [gui-thread]
std::string format_hz(double value);
// [gui-thread]
std::string format_unit_value(double value, std::string_view unit);
// Lengths of tempo-synced steps in beats of a 4/4 bar: "2 bars", "1/16", "1/4." ...
// [gui-thread]
std::string format_beats(double beats);
// [gui-thread]
std::string sync_division_label(double beats);

// The step numeric edits snap to (value = step * round(value / step)).
// [any-thread]
double value_step(UnitKind kind, double value);
// [any-thread]
double snap_to_step(UnitKind kind, double value);

// Knob positions. Each pair clamps the value to [min, max] and the position to [0, 1].
// [any-thread]
double to_norm(const ParamSpec& spec, double value);
double from_norm(const ParamSpec& spec, double position);
// Times on a cube-root curve, frequencies on a log curve.
double to_norm_ms_curve(const ParamSpec& spec, double value);
double from_norm_ms_curve(const ParamSpec& spec, double position);
// Times on a square-root curve (log when the minimum is above 0), frequencies on a log curve.
double to_norm_ms_sqrt(const ParamSpec& spec, double value);
double from_norm_ms_sqrt(const ParamSpec& spec, double position);

}  // namespace hm
