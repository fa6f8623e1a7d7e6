// Every factory preset of Orvo and Calmyr, rendered at its calibrated level as its kind of sound
// is played: its loudest 400 ms on the set's target (or its listed offset), and its true peak
// under -1 dBTP when played hard (a four-note chord at full velocity; drums one hit). A sound
// may sit under the target only where its peak holds it there. One test per category.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/synth/table_keeper.h"
#include "tools/orvo-calibrate/audition.h"
#include "tools/orvo-calibrate/calibration.h"

namespace hm {
namespace {

// A few presets of one category, so the shards run side by side in a few seconds each.
constexpr std::size_t kShardSize = 8;

struct Shard {
  bool calmyr;
  std::string category;
  std::size_t part;  // presets part * kShardSize onwards
};

void PrintTo(const Shard& s, std::ostream* os) { *os << (s.calmyr ? "Calmyr " : "Orvo ") << s.category << " " << s.part + 1; }

struct Entry {
  std::string name;
  const ParamMap* params;
  Playing playing;
};

// Every preset of the shard's category.
std::vector<Entry> category(const Shard& s) {
  std::vector<Entry> out;
  if (s.calmyr) {
    for (const CalmyrPreset& p : calmyr_factory_presets())
      if (p.category == s.category) out.push_back({p.name, &p.params, calmyr_playing(p)});
  } else {
    for (const FactoryPreset& p : factory_presets())
      if (p.category == s.category) out.push_back({std::string(p.name), &p.params, orvo_playing(p)});
  }
  return out;
}

std::vector<Entry> entries(const Shard& s) {
  std::vector<Entry> all = category(s);
  const std::size_t from = std::min(all.size(), s.part * kShardSize);
  return {all.begin() + static_cast<std::ptrdiff_t>(from),
          all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + kShardSize))};
}

class PresetLevels : public ::testing::TestWithParam<Shard> {};

TEST_P(PresetLevels, EveryPresetSitsOnItsTargetUnderTheCeiling) {
  const Shard& shard = GetParam();
  const std::unique_ptr<PresetEar> ear = shard.calmyr ? make_calmyr_ear() : make_orvo_ear();
  const double target = shard.calmyr ? kCalmyrTargetLufs : kOrvoTargetLufs;
  const auto offsets = shard.calmyr ? calmyr_level_offsets() : orvo_level_offsets();
  const std::vector<Entry> list = entries(shard);
  ASSERT_FALSE(list.empty());
  for (const Entry& e : list) {
    const Hearing h = ear->hear(*e.params, e.playing, param_or(*e.params, "level_db", -6.0));
    const double own = target + level_offset(offsets, e.name);
    EXPECT_LE(h.peak_dbtp, LevelTarget{}.ceiling_dbtp) << e.name;
    EXPECT_NE(judge_level(h, own, LevelTarget{}), LevelVerdict::off_target)
        << e.name << " sits at " << h.loudness_lufs << " LUFS against " << own << " and played hard peaks at "
        << h.peak_dbtp << " dBTP";
  }
}

std::vector<Shard> shards() {
  std::vector<Shard> out;
  const auto add = [&](bool calmyr, std::string_view c) {
    const std::size_t n = category({calmyr, std::string(c), 0}).size();
    for (std::size_t part = 0; part == 0 || part * kShardSize < n; ++part) out.push_back({calmyr, std::string(c), part});
  };
  for (std::string_view c : orvo_preset_categories()) add(false, c);
  for (std::string_view c : calmyr_categories()) add(true, c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Factory, PresetLevels, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           return std::string(info.param.calmyr ? "calmyr_" : "orvo_") + info.param.category + "_" +
                                  std::to_string(info.param.part + 1);
                         });

// Drift Lead once copied Night Drive Lead with a free-running drift that stays silent for the
// first seconds after the device is made, so the two sounded the same; its drift now starts with
// each note and the patch is its own.
TEST(PresetSounds, DriftLeadSoundsItsOwnFromItsFirstNote) {
  const auto find = [](std::string_view name) -> const ParamMap& {
    for (const FactoryPreset& p : factory_presets())
      if (p.name == name) return p.params;
    ADD_FAILURE() << name;
    static const ParamMap none;
    return none;
  };
  OrvoTableKeeper keeper;
  const Performance play = as_played(Playing::note, 60);
  const Audition drift = render_orvo(find("Drift Lead"), -6.0, play, keeper);
  const Audition night = render_orvo(find("Night Drive Lead"), -6.0, play, keeper);
  double diff = 0.0, energy = 0.0;
  for (std::size_t i = 0; i < 48000; ++i) {
    diff += std::pow(drift.left[i] - night.left[i], 2.0) + std::pow(drift.right[i] - night.right[i], 2.0);
    energy += std::pow(night.left[i], 2.0) + std::pow(night.right[i], 2.0);
  }
  EXPECT_GT(diff, 0.3 * energy);
}

}  // namespace
}  // namespace hm
