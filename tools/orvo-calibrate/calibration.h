#pragma once
// Finding a preset's level: the one that puts its loudest 400 ms, as played, on the set's target,
// lowered wherever played hard its true peak would pass the ceiling. Shared by the calibration
// tools of both instruments, and the table of sounds meant to sit apart that they and the tests
// hold the presets to.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/orvo-calibrate/audition.h"

namespace hm {

// The common loudness of each instrument's factory set, as its presets are played.
inline constexpr double kOrvoTargetLufs = -20.0;
inline constexpr double kCalmyrTargetLufs = -20.0;

struct LevelTarget {
  double lufs = -20.0;
  double ceiling_dbtp = -1.0;
  double min_level = -36.0, max_level = 24.0;  // the instrument's `level_db` range
};

// A sound that sits apart from the set's target on purpose, and why.
struct LevelOffset {
  std::string_view name;
  double lu;
  std::string_view why;
};

// [any-thread] the listed offsets of each instrument's factory presets.
std::span<const LevelOffset> orvo_level_offsets();
std::span<const LevelOffset> calmyr_level_offsets();
// [any-thread] the offset of a name in a list; 0 when it is not listed.
double level_offset(std::span<const LevelOffset> offsets, std::string_view name);

// Where a sound sits against its own target: on it (within 1.5 LU), held under it by its peak
// (lowered for the ceiling: played hard it peaks within 1 dB of it), or off it. A true peak over
// the ceiling is a fault of its own.
enum class LevelVerdict { on_target, held_by_peak, off_target };
// [any-thread]
LevelVerdict judge_level(const Hearing& heard, double own_target_lufs, const LevelTarget& target);

struct Calibrated {
  double level = 0.0;
  Hearing heard;
  bool peak_bound = false;  // lowered below the loudness target for its true peak
};

// [main-thread] the level (in tenths of a dB) for a preset heard as `playing`, starting from
// `level_now`; `target_lufs` includes the preset's own offset.
Calibrated calibrate_level(PresetEar& ear, const ParamMap& params, Playing playing, double level_now,
                           double target_lufs, const LevelTarget& target);

// One preset of a set under calibration.
struct PresetEntry {
  std::string name, category;
  ParamMap params;
  Playing playing = Playing::note;
  double level = 0.0;
};

// What a calibration tool knows of its instrument.
struct CalibrationSet {
  std::string tool;       // the program's name, for messages
  std::string text_path;  // the source file the levels are written into
  LevelTarget target;
  std::span<const LevelOffset> offsets;
  // The presets of the file's text, or the error.
  std::function<std::variant<std::vector<PresetEntry>, std::string>(std::string_view file_text)> read;
  std::function<std::unique_ptr<PresetEar>()> make_ear;
};

// The spread of a set's misses: the 5th and 95th percentiles of loudness minus own target.
struct Spread {
  double p5 = 0.0, p95 = 0.0;
};
// [any-thread] nearest-rank percentiles; zeros for none.
Spread spread_of(std::vector<double> misses);

// [main-thread] the whole tool: arguments, measuring on a few threads, the report and the
// write-back. The exit status: 0, 1 when presets miss or pass the ceiling, 2 for bad usage.
int run_calibration_tool(int argc, char** argv, const CalibrationSet& set);

}  // namespace hm
