#pragma once
// Calmyr's sequencer pattern: up to sixteen steps kept in the parameter map as five rows a step
// plus `seq_length`, and the one-line text the presets, the patch command and the description
// write it in ("0 0! 12/ r 7~").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"
#include "engine/dsp/calmyr/calmyr_params.h"

namespace hm {

struct PatternStep {
  bool on = true;  // false: a rest
  bool tie = false;
  bool accent = false;
  bool glide = false;
  std::int8_t note = 0;  // semitones from the held key
  bool operator==(const PatternStep&) const = default;
};

inline constexpr std::size_t kMaxPatternSteps = 16;

// One to sixteen steps; position n - 1 is sequencer step n.
using StepPattern = std::vector<PatternStep>;

// [any-thread] a pattern from its text; no partial pattern on failure.
Checked<StepPattern> parse_step_pattern(std::string_view text);

// [any-thread] stores all sixteen steps (those past the pattern back to their defaults) and
// `seq_length`.
void write_step_pattern(ParamMap& params, const StepPattern& pattern);

// [any-thread] `seq_length` of the map (16 when absent), whole and within 1..16.
std::size_t pattern_length(const ParamMap& params);

// [any-thread] the first `pattern_length` steps; absent rows read as their defaults. Notes are
// whole and within the signed 8-bit range, but not limited to -24..24.
StepPattern read_step_pattern(const ParamMap& params);

// [any-thread] "12", "-5" or "r", then "!" for an accent, "/" for a glide, "~" for a tie.
std::string format_step_token(const PatternStep& step);

// [any-thread] the tokens of the map's pattern joined by single spaces.
std::string format_step_pattern(const ParamMap& params);

}  // namespace hm
