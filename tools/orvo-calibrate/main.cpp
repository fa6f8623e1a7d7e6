// orvo-calibrate: finds the level of every Orvo factory preset that makes it play at the set's
// common loudness, and writes it into the preset text's fifth header field. Run it again after
// editing sounds; the text is read from the source tree, so no rebuild is needed in between.
//
//   orvo-calibrate [--text PATH] [--target LUFS] [--check] [--only NAME]...
//
// Each sound is played as its kind is (drums one hit of C4, lines a held C4, pads, keys and
// chords a held C major triad) and its loudest 400 ms set on the target (-20 LUFS); the level is
// lowered wherever a four-note chord at full velocity (drums: one hit) would pass -1 dBTP.
// --check measures and reports without writing; --only (repeatable) measures just the named
// presets and leaves every other header as it stands. The report lists every preset (level,
// loudness and true peak before and after), the spread and the five worst misses, and ends with
// the presets that are silent, miss their target by more than 1.5 LU or pass the ceiling; the
// exit status is 1 when there are any.
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "tools/orvo-calibrate/calibration.h"

int main(int argc, char** argv) {
  using namespace hm;
  CalibrationSet set;
  set.tool = "orvo-calibrate";
  set.text_path = ORVO_PRESET_TEXT_PATH;
  set.target = {kOrvoTargetLufs, -1.0, -36.0, 24.0};
  set.offsets = orvo_level_offsets();
  set.read = [](std::string_view text) -> std::variant<std::vector<PresetEntry>, std::string> {
    auto parsed = parse_factory_presets(text);
    if (auto* err = std::get_if<std::string>(&parsed)) return *err;
    std::vector<PresetEntry> out;
    for (const FactoryPreset& p : std::get<std::vector<FactoryPreset>>(parsed))
      out.push_back({std::string(p.name), std::string(p.category), p.params, orvo_playing(p),
                     param_or(p.params, "level_db", -6.0)});
    return out;
  };
  set.make_ear = &make_orvo_ear;
  return run_calibration_tool(argc, argv, set);
}
