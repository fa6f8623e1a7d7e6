#pragma once
// How a factory preset is heard when it is calibrated and checked, for Orvo and Calmyr alike: the
// way its kind of sound is played (drums as one hit, basses, leads and other lines as one held
// note, pads, keys and chords as a held triad), and how hard it can be played (a four-note chord,
// drums one hit, at full velocity). Rendered in-process in the order the shell drives a device,
// so an edited text is heard without rebuilding.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct FactoryPreset;
struct CalmyrPreset;
class OrvoTableKeeper;

struct Audition {
  std::vector<float> left, right;
  float sample_rate = 48000.0f;
};

enum class Playing : std::uint8_t { hit, note, triad };

// [any-thread] drums by category, or by the role the first tag names in the genre categories.
bool orvo_preset_is_drum(const FactoryPreset& preset);
// [any-thread]
Playing orvo_playing(const FactoryPreset& preset);
// [any-thread]
Playing calmyr_playing(const CalmyrPreset& preset);

// What the test and the tools play: `keys` pressed together at the start with `velocity`,
// released after `hold_s`, the whole render `seconds` long at 48 kHz, the preset's values over
// the defaults with `level_db` replaced.
struct Performance {
  std::vector<std::uint8_t> keys;
  std::uint8_t velocity = 100;
  double hold_s = 2.0, seconds = 2.5;
};

// [main-thread] `keeper` holds the wavetables between renders; it may be shared by the renders
// of one thread.
Audition render_orvo(const ParamMap& preset_params, double level_db, const Performance& play, OrvoTableKeeper& keeper);
// [any-thread]
Audition render_calmyr(const ParamMap& preset_params, double level_db, const Performance& play);

// The sound as played, and the hardest playing whose true peak must stay under the ceiling.
// [any-thread]
Performance as_played(Playing playing, std::uint8_t root);
Performance played_hard(Playing playing, std::uint8_t root);

// The two figures a preset is held to: the loudest 400 ms as played, the true peak played hard.
struct Hearing {
  double loudness_lufs = -120.0;
  double peak_dbtp = -120.0;
};

// Plays one instrument's presets at a given level; one per thread.
class PresetEar {
 public:
  virtual ~PresetEar() = default;
  // [main-thread]
  virtual Audition render(const ParamMap& preset_params, double level_db, const Performance& play) = 0;
  virtual std::uint8_t root() const = 0;
  // [main-thread] renders the preset as played and played hard, and measures both.
  virtual Hearing hear(const ParamMap& preset_params, Playing playing, double level_db);
};

// [main-thread] Orvo at C4 (its drums are tuned there), Calmyr at C3.
std::unique_ptr<PresetEar> make_orvo_ear();
std::unique_ptr<PresetEar> make_calmyr_ear();

}  // namespace hm
