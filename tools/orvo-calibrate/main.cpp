// orvo-calibrate: finds the level of every Orvo factory preset that makes it play at the set's
// common loudness, and writes it into the preset text's fifth header field. Run it again after
// editing sounds; the text is read from the source tree, so no rebuild is needed in between.
//
//   orvo-calibrate [--text PATH] [--render TOOL] [--target LUFS] [--check] [--only NAME]...
//
// --render names the hushmere-render to play through (default: the one built beside this tool);
// --check measures and reports without writing; --only (repeatable) measures just the named
// presets and leaves every other header as it stands, for a few sounds edited by hand. The report lists every preset (loudness before
// and after, the level, the peak) and ends with the presets that are silent, clip or miss the
// target by more than 1 dB; the exit status is 1 when there are any.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/util/number_text.h"
#include "tools/orvo-calibrate/audition.h"
#include "tools/orvo-calibrate/level_text.h"

namespace {

using namespace hm;

constexpr double kReferenceLevel = -6.0;  // the table default, where every sound is first measured
constexpr double kMinLevel = -36.0, kMaxLevel = 24.0;  // the range of `level_db`
constexpr double kSilentLufs = -70.0;

struct Result {
  double before = 0.0, level = kReferenceLevel, after = 0.0, peak = 0.0;
  std::string error;
};

// The level is a gain after the effects, so loudness follows it dB for dB until the output's soft
// clip leans on the peaks; further measurements correct for that.
Result calibrate(const std::string& tool, const FactoryPreset& preset, double target) {
  Result r;
  const bool drum = orvo_preset_is_drum(preset);
  Audition heard;
  if (auto err = audition_orvo_preset(tool, preset.params, drum, kReferenceLevel, heard)) {
    r.error = *err;
    return r;
  }
  r.before = r.after = momentary_max_lufs(heard);
  r.peak = peak_dbfs(heard);
  if (r.before <= kSilentLufs) return r;
  double level = kReferenceLevel + target - r.before;
  for (int pass = 0; pass < 3; ++pass) {
    level = std::round(std::clamp(level, kMinLevel, kMaxLevel) * 10.0) / 10.0;
    if (auto err = audition_orvo_preset(tool, preset.params, drum, level, heard)) {
      r.error = *err;
      return r;
    }
    r.level = level;
    r.after = momentary_max_lufs(heard);
    r.peak = peak_dbfs(heard);
    if (std::fabs(r.after - target) < 0.3) break;
    level += target - r.after;
  }
  return r;
}

int run(int argc, char** argv) {
  std::string path = ORVO_PRESET_TEXT_PATH;
  std::string tool = HUSHMERE_RENDER_PATH;
  double target = -20.0;
  bool check = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--text" && i + 1 < argc) path = argv[++i];
    else if (a == "--target" && i + 1 < argc) target = std::atof(argv[++i]);
    else if (a == "--render" && i + 1 < argc) tool = argv[++i];
    else if (a == "--check") check = true;
    else if (a == "--only" && i + 1 < argc) only.emplace_back(argv[++i]);
    else {
      std::cerr << "usage: orvo-calibrate [--text PATH] [--render TOOL] [--target LUFS] [--check] [--only NAME]...\n";
      return 2;
    }
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "orvo-calibrate: cannot read " << path << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  auto parsed = parse_factory_presets(text);
  if (auto* err = std::get_if<std::string>(&parsed)) {
    std::cerr << "orvo-calibrate: " << *err << "\n";
    return 1;
  }
  const auto& presets = std::get<std::vector<FactoryPreset>>(parsed);
  std::vector<bool> measured(presets.size(), only.empty());
  for (const std::string& name : only) {
    const auto it = std::find_if(presets.begin(), presets.end(), [&](const FactoryPreset& p) { return p.name == name; });
    if (it == presets.end()) {
      std::cerr << "orvo-calibrate: no preset '" << name << "'\n";
      return 2;
    }
    measured[static_cast<std::size_t>(it - presets.begin())] = true;
  }

  std::vector<Result> results(presets.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < presets.size(); i = next++)
        if (measured[i]) results[i] = calibrate(tool, presets[i], target);
    });
  for (auto& t : pool) t.join();
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (!results[i].error.empty()) {
      std::cerr << "orvo-calibrate: " << presets[i].name << ": " << results[i].error << "\n";
      return 1;
    }

  std::vector<std::string> problems;
  std::printf("%-24s %-10s %8s %8s %8s %8s\n", "preset", "category", "before", "level", "after", "peak");
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (!measured[i]) continue;
    const FactoryPreset& p = presets[i];
    const Result& r = results[i];
    std::printf("%-24.*s %-10.*s %8.1f %8.1f %8.1f %8.1f\n", static_cast<int>(p.name.size()), p.name.data(),
                static_cast<int>(p.category.size()), p.category.data(), r.before, r.level, r.after, r.peak);
    const std::string name(p.name);
    if (r.after <= kSilentLufs) problems.push_back(name + ": silent");
    else if (std::fabs(r.after - target) > 1.0) problems.push_back(name + ": " + format_number(std::round(r.after * 10) / 10) + " LUFS");
    if (r.peak > 0.0) problems.push_back(name + ": peak above full scale");
  }
  std::printf("target %s LUFS (loudest 400 ms); %zu presets\n", format_number(target).c_str(),
              static_cast<std::size_t>(std::count(measured.begin(), measured.end(), true)));
  for (const std::string& p : problems) std::printf("  %s\n", p.c_str());

  if (!check) {
    std::vector<double> levels;
    for (std::size_t i = 0; i < results.size(); ++i) levels.push_back(measured[i] ? results[i].level : std::nan(""));
    std::string written;
    if (auto err = with_level_fields(text, levels, written)) {
      std::cerr << "orvo-calibrate: " << *err << "\n";
      return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << written;
    if (!out) {
      std::cerr << "orvo-calibrate: cannot write " << path << "\n";
      return 1;
    }
    std::printf("levels written to %s\n", path.c_str());
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
