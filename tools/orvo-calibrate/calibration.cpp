/*
 * Searches for the level at which each preset meets a loudness target without its true peak
 * passing a ceiling, then reports the result and writes the levels back into the preset text.
 * run_calibration_tool reads the text, lets a few threads fill one row per preset, and prints and
 * writes after they have joined. Each thread measures through its own PresetEar, either once for a
 * check or repeatedly inside calibrate_level. Presets, rows and written levels are matched by
 * index, so their order must stay the same throughout.
 */
#include "tools/orvo-calibrate/calibration.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/util/number_text.h"
#include "tools/orvo-calibrate/level_text.h"

namespace hm {
namespace {

// At or below this a preset counts as silent: calibrate_level stops searching and the report lists
// it as a problem.
constexpr double kSilentLufs = -70.0;
// Levels are written in tenths of a dB, so the true peak is aimed a little under the ceiling.
constexpr double kPeakMargin = 0.2;
// Applies in both directions and includes the limit itself. The summary text spells out 1.5 LU, so
// a change here needs one there.
constexpr double kAllowedMiss = 1.5;
constexpr double kPeakBoundWithin = 1.0;

// Sounds meant to sit apart from their set, each with its reason. Measured by their loudest
// 400 ms, the risers and drones sit well on the common target, so none does yet.
constexpr std::array<LevelOffset, 0> kOrvoOffsets{};
// The count is part of the type, so adding an offset means raising it too. While the table is
// empty, level_offset gives 0 for every name.
constexpr std::array<LevelOffset, 0> kCalmyrOffsets{};

// Adding 0.0 turns a negative zero into a plain one: -0.04 rounds to -0.0, which would otherwise
// keep its minus sign in the text.
double tenths(double v) { return std::round(v * 10.0) / 10.0 + 0.0; }

// One per preset, at the same index. The measured flag is set before the threads start, and each
// row is then written by a single thread.
struct Row {
  Hearing before;
  Calibrated after;
  bool measured = false;
};

void print_summary(const char* when, const std::vector<PresetEntry>& presets, const std::vector<Row>& rows,
                   const CalibrationSet& set, const LevelTarget& target, bool after) {
  std::vector<double> misses;
  std::vector<std::pair<double, std::size_t>> worst;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].measured) continue;
    const Hearing& h = after ? rows[i].after.heard : rows[i].before;
    // Negative means too quiet: -17 LUFS heard against a target of -14 is a miss of -3.
    const double miss = h.loudness_lufs - (target.lufs + level_offset(set.offsets, presets[i].name));
    misses.push_back(miss);
    worst.emplace_back(miss, i);
  }
  const Spread s = spread_of(misses);
  std::vector<double> sorted = misses;
  std::sort(sorted.begin(), sorted.end());
  // With an even count this takes the upper of the two middle values; with nothing measured it is
  // 0.
  const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  std::size_t bound = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double own = target.lufs + level_offset(set.offsets, presets[i].name);
    bound += rows[i].measured && judge_level(rows[i].after.heard, own, target) == LevelVerdict::held_by_peak;
  }
  std::printf("%s: median miss %+.1f LU, 5th to 95th percentile %+.1f to %+.1f LU", when, median, s.p5, s.p95);
  if (after) std::printf(", %zu more than 1.5 LU under, held there by their peak", bound);
  std::printf("; worst:");
  // Sorted by size regardless of sign, so presets that are too loud and too quiet compete for the
  // same five places.
  std::sort(worst.begin(), worst.end(), [](auto& a, auto& b) { return std::fabs(a.first) > std::fabs(b.first); });
  for (std::size_t k = 0; k < std::min<std::size_t>(5, worst.size()); ++k)
    std::printf("%s %s %+.1f", k ? "," : "", presets[worst[k].second].name.c_str(), worst[k].first);
  std::printf("\n");
}

}  // namespace

std::span<const LevelOffset> orvo_level_offsets() { return kOrvoOffsets; }
std::span<const LevelOffset> calmyr_level_offsets() { return kCalmyrOffsets; }

// Loudness is judged first, so a preset within the allowed miss is on target whatever its peak;
// the tool checks the ceiling separately. With a target of -14 and a ceiling of -1, a preset at
// -17 LUFS is held by its peak at -1.5 dBTP but off target at -4. One that is too loud is never
// excused by its peak.
LevelVerdict judge_level(const Hearing& heard, double own_target_lufs, const LevelTarget& target) {
  if (std::fabs(heard.loudness_lufs - own_target_lufs) <= kAllowedMiss) return LevelVerdict::on_target;
  if (heard.loudness_lufs < own_target_lufs && heard.peak_dbtp > target.ceiling_dbtp - kPeakBoundWithin)
    return LevelVerdict::held_by_peak;
  return LevelVerdict::off_target;
}

// The first entry with the name wins, and a name without an entry has no offset.
double level_offset(std::span<const LevelOffset> offsets, std::string_view name) {
  for (const LevelOffset& o : offsets)
    if (o.name == name) return o.lu;
  return 0.0;
}

// Takes a copy because it sorts. The percentiles are actual misses picked by nearest rank, not
// interpolated: of 30 misses, 0.05 gives 1.5 and picks the 2nd, 0.95 gives 28.5 and picks the
// 29th.
Spread spread_of(std::vector<double> misses) {
  if (misses.empty()) return {};
  std::sort(misses.begin(), misses.end());
  const auto rank = [&](double p) {
    const auto r = static_cast<std::size_t>(std::ceil(p * static_cast<double>(misses.size())));
    return misses[std::clamp<std::size_t>(r, 1, misses.size()) - 1];
  };
  return {rank(0.05), rank(0.95)};
}

Calibrated calibrate_level(PresetEar& ear, const ParamMap& params, Playing playing, double level_now,
                           double target_lufs, const LevelTarget& target) {
  // Each level is rounded before it is heard, so the figures belong to the very level that gets
  // written. Rounding follows the clamp, so limits in whole tenths keep the result inside them.
  const auto usable = [&](double v) { return tenths(std::clamp(v, target.min_level, target.max_level)); };
  Calibrated c;
  c.level = usable(level_now);
  c.heard = ear.hear(params, playing, c.level);
  // Silence gives no distance to correct by, so the starting level is returned, only clamped and
  // rounded.
  if (c.heard.loudness_lufs <= kSilentLufs) return c;
  // Loudness and peak follow the level dB for dB until the output's soft clip leans on the peaks;
  // a few more hearings correct for that.
  for (int pass = 0; pass < 5; ++pass) {
    // Example with a target of -14 and a ceiling of -1: level -10 heard at -17 LUFS and -5 dBTP
    // gives loud -7 and safe -6.2, so loudness decides. With the peak at -3, safe is -8.2 and the
    // peak decides.
    const double loud = c.level + target_lufs - c.heard.loudness_lufs;
    const double safe = c.level + target.ceiling_dbtp - kPeakMargin - c.heard.peak_dbtp;
    c.peak_bound = safe < loud;
    const double next = usable(std::min(loud, safe));
    // Levels are whole tenths, so less than half a tenth means the same level, and the last
    // hearing already describes it.
    if (std::fabs(next - c.level) < 0.05) break;
    c.level = next;
    c.heard = ear.hear(params, playing, c.level);
  }
  // The search can end on a hearing above the ceiling, so these passes only go down, by the excess
  // plus the margin: a peak of -0.6 against -1 lowers the level by 0.6. After three passes or at
  // the lowest level the peak may still be over, and the report then lists it.
  for (int pass = 0; pass < 3 && c.heard.peak_dbtp > target.ceiling_dbtp && c.level > target.min_level; ++pass) {
    c.level = usable(c.level - (c.heard.peak_dbtp - target.ceiling_dbtp + kPeakMargin));
    c.heard = ear.hear(params, playing, c.level);
    c.peak_bound = true;
  }
  return c;
}

// Returns 0 when no problem was found, 1 when reading or writing fails or any preset has a
// problem, and 2 for bad arguments or an unknown preset name. Problems do not stop the levels from
// being written.
int run_calibration_tool(int argc, char** argv, const CalibrationSet& set) {
  std::string path = set.text_path;
  LevelTarget target = set.target;
  bool check = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value as the last argument fails this test and ends in the usage
    // message.
    if (a == "--text" && i + 1 < argc) path = argv[++i];
    else if (a == "--target" && i + 1 < argc) target.lufs = std::atof(argv[++i]);
    else if (a == "--check") check = true;
    else if (a == "--only" && i + 1 < argc) only.emplace_back(argv[++i]);
    else {
      std::cerr << "usage: " << set.tool << " [--text PATH] [--target LUFS] [--check] [--only NAME]...\n";
      return 2;
    }
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << set.tool << ": cannot read " << path << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  auto read = set.read(text);
  if (auto* err = std::get_if<std::string>(&read)) {
    std::cerr << set.tool << ": " << *err << "\n";
    return 1;
  }
  // Refers into read, which therefore has to outlive the threads and the report.
  const auto& presets = std::get<std::vector<PresetEntry>>(read);
  std::vector<Row> rows(presets.size());
  for (Row& r : rows) r.measured = only.empty();
  for (const std::string& name : only) {
    const auto it = std::find_if(presets.begin(), presets.end(), [&](const PresetEntry& p) { return p.name == name; });
    if (it == presets.end()) {
      std::cerr << set.tool << ": no preset '" << name << "'\n";
      return 2;
    }
    rows[static_cast<std::size_t>(it - presets.begin())].measured = true;
  }

  // Each fetch hands an index to one thread only, so the rows need no lock.
  std::atomic<std::size_t> next{0};
  // hardware_concurrency() may return 0 when the count is unknown; the clamp still gives one
  // worker.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      const std::unique_ptr<PresetEar> ear = set.make_ear();
      for (std::size_t i = next++; i < presets.size(); i = next++) {
        if (!rows[i].measured) continue;
        const PresetEntry& p = presets[i];
        if (check) {
          rows[i].before = ear->hear(p.params, p.playing, p.level);
          // In a check the level stays as it is, so one hearing serves as both before and after.
          rows[i].after = {p.level, rows[i].before, false};
          continue;
        }
        rows[i].after = calibrate_level(*ear, p.params, p.playing, p.level,
                                        target.lufs + level_offset(set.offsets, p.name), target);
        // An unmoved level reuses the calibrated hearing and saves two renders.
        rows[i].before = std::fabs(rows[i].after.level - p.level) < 0.05 ? rows[i].after.heard
                                                                          : ear->hear(p.params, p.playing, p.level);
      }
    });
  for (auto& t : pool) t.join();

  // Indexed by the value of Playing, so the order must follow the enum.
  static constexpr const char* kPlaying[] = {"hit", "note", "triad"};
  std::vector<std::string> problems;
  std::printf("%-24s %-10s %-6s %8s %8s %8s %8s %8s %8s\n", "preset", "category", "played", "level", "LUFS", "dBTP",
              "level", "LUFS", "dBTP");
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (!rows[i].measured) continue;
    const PresetEntry& p = presets[i];
    const Row& r = rows[i];
    std::printf("%-24s %-10s %-6s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f%s\n", p.name.c_str(), p.category.c_str(),
                kPlaying[static_cast<int>(p.playing)], p.level, r.before.loudness_lufs, r.before.peak_dbtp,
                r.after.level, r.after.heard.loudness_lufs, r.after.heard.peak_dbtp,
                r.after.peak_bound ? "  peak-bound" : "");
    const double own = target.lufs + level_offset(set.offsets, p.name);
    const Hearing& h = r.after.heard;
    // A silent preset is reported only as silent, not as off target too. One held down by its peak
    // is no problem here, but a peak over the ceiling is listed whatever the loudness.
    if (h.loudness_lufs <= kSilentLufs) problems.push_back(p.name + ": silent");
    else if (judge_level(h, own, target) == LevelVerdict::off_target)
      problems.push_back(p.name + ": " + format_number(tenths(h.loudness_lufs)) + " LUFS against " +
                         format_number(tenths(own)));
    if (h.peak_dbtp > target.ceiling_dbtp)
      problems.push_back(p.name + ": true peak " + format_number(tenths(h.peak_dbtp)) + " dBTP");
  }
  std::printf("target %s LUFS (loudest 400 ms as played), true peak at most %s dBTP played hard; %zu presets\n",
              format_number(target.lufs).c_str(), format_number(target.ceiling_dbtp).c_str(),
              static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.measured; })));
  if (check) {
    print_summary("as they stand", presets, rows, set, target, true);
  } else {
    print_summary("before", presets, rows, set, target, false);
    print_summary("after", presets, rows, set, target, true);
  }
  for (const std::string& p : problems) std::printf("  %s\n", p.c_str());

  if (!check) {
    std::vector<double> levels;
    // Presets that were not measured get NaN, which keeps one entry per preset in order.
    for (std::size_t i = 0; i < rows.size(); ++i) levels.push_back(rows[i].measured ? rows[i].after.level : std::nan(""));
    std::string written;
    if (auto err = with_level_fields(text, levels, written)) {
      std::cerr << set.tool << ": " << *err << "\n";
      return 1;
    }
    // Opening truncates the file, so it happens only after the new text is complete; an error from
    // with_level_fields leaves the file as it was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << written;
    if (!out) {
      std::cerr << set.tool << ": cannot write " << path << "\n";
      return 1;
    }
    std::printf("levels written to %s\n", path.c_str());
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace hm
