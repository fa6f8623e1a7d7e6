// calmyr-calibrate: finds the level of every Calmyr factory preset that makes it play at the
// set's common loudness, and writes it into the header lines of the compiled-in preset text
// (engine/dsp/calmyr/calmyr_factory_text.cpp); rebuild to hear the new levels in the plug-in.
//
//   calmyr-calibrate [--text PATH] [--target LUFS] [--check] [--only NAME]...
//
// As orvo-calibrate, at C3 with the transport running at 120 bpm (sequences and arpeggios play
// their patterns): percussion one hit, keys, pads and brass a held triad, everything else a held
// note; the loudest 400 ms on the target, lowered wherever a four-note chord at full velocity
// (percussion: one hit) would pass -1 dBTP.
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "tools/orvo-calibrate/calibration.h"

int main(int argc, char** argv) {
  using namespace hm;
  CalibrationSet set;
  set.tool = "calmyr-calibrate";
  set.text_path = CALMYR_PRESET_TEXT_PATH;
  set.target = {kCalmyrTargetLufs, -1.0, -36.0, 12.0};
  set.offsets = calmyr_level_offsets();
  set.read = [](std::string_view file) -> std::variant<std::vector<PresetEntry>, std::string> {
    // The text is the raw string literal of the source file.
    constexpr std::string_view kOpen = "R\"presets(", kClose = ")presets\"";
    const std::size_t open = file.find(kOpen), close = file.rfind(kClose);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return std::string("no preset text literal in the file");
    const std::size_t body = open + kOpen.size();
    auto parsed = parse_calmyr_presets(file.substr(body, close - body));
    if (auto* err = std::get_if<std::string>(&parsed)) return *err;
    std::vector<PresetEntry> out;
    for (const CalmyrPreset& p : std::get<std::vector<CalmyrPreset>>(parsed))
      out.push_back({p.name, p.category, p.params, calmyr_playing(p), param_or(p.params, "level_db", -6.0)});
    return out;
  };
  set.make_ear = &make_calmyr_ear;
  return run_calibration_tool(argc, argv, set);
}
