// The calibration tools' own parts: the level written back into the text, how each sound is
// played, how a level is found, and the spread a report gives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dsp/orvo/presets/factory_presets.h"
#include "tools/orvo-calibrate/audition.h"
#include "tools/orvo-calibrate/calibration.h"
#include "tools/orvo-calibrate/level_text.h"

namespace hm {
namespace {

TEST(OrvoCalibrate, LevelsGoIntoTheFifthFieldAndNothingElseMoves) {
  const std::string text =
      "# banner | with bars\r\n"
      "= One | bass | d | a, b | -6\r\n"
      "osc1: pos=0.5\r\n"
      "  = Two | pad | d | t\r\n"
      "= Three | lead | d | t | 1 | kept\n";
  const std::vector<double> levels = {-9.74, 0.04, -0.04};
  std::string out;
  ASSERT_FALSE(with_level_fields(text, levels, out).has_value());
  EXPECT_EQ(out,
            "# banner | with bars\r\n"
            "= One | bass | d | a, b | -9.7\r\n"
            "osc1: pos=0.5\r\n"
            "  = Two | pad | d | t | 0\r\n"
            "= Three | lead | d | t | 0 | kept\n");
  // A sound not measured this time keeps its header exactly.
  const std::vector<double> only_two = {std::nan(""), 0.04, std::nan("")};
  ASSERT_FALSE(with_level_fields(text, only_two, out).has_value());
  EXPECT_EQ(out,
            "# banner | with bars\r\n"
            "= One | bass | d | a, b | -6\r\n"
            "osc1: pos=0.5\r\n"
            "  = Two | pad | d | t | 0\r\n"
            "= Three | lead | d | t | 1 | kept\n");
  // The count must match, so a level never lands on the wrong sound.
  EXPECT_TRUE(with_level_fields(text, std::vector<double>{1.0, 2.0}, out).has_value());
  EXPECT_TRUE(with_level_fields(text, std::vector<double>{1.0, 2.0, 3.0, 4.0}, out).has_value());
}

// A sound whose loudness and peak follow the level dB for dB until a soft clip leans on them
// from -6 dBTP on, counting how often it is heard.
class ModelEar final : public PresetEar {
 public:
  ModelEar(double lufs_at_0, double peak_at_0) : lufs_(lufs_at_0), peak_(peak_at_0) {}
  Audition render(const ParamMap&, double, const Performance&) override { return {}; }
  std::uint8_t root() const override { return 60; }
  Hearing hear(const ParamMap&, Playing, double level) override {
    ++hearings;
    const double over = std::max(0.0, peak_ + level + 6.0);
    return {lufs_ + level - 0.3 * over, peak_ + level - 0.6 * over};
  }
  int hearings = 0;

 private:
  double lufs_, peak_;
};

TEST(OrvoCalibrate, TheLevelMeetsTheTargetUnlessThePeakHoldsItDown) {
  const LevelTarget target;
  // A steady sound (10 dB crest) lands on the target to within the tenth of a dB it is written in.
  ModelEar steady(-30.0, -20.0);
  Calibrated c = calibrate_level(steady, {}, Playing::note, -6.0, -20.0, target);
  EXPECT_NEAR(c.heard.loudness_lufs, -20.0, 0.06);
  EXPECT_FALSE(c.peak_bound);
  EXPECT_LE(steady.hearings, 4);
  // Its own offset moves the target.
  c = calibrate_level(steady, {}, Playing::note, -6.0, -17.0, target);
  EXPECT_NEAR(c.heard.loudness_lufs, -17.0, 0.06);
  // A click (28 dB crest) stops under the ceiling, short of the loudness, through the soft clip.
  ModelEar click(-30.0, -2.0);
  c = calibrate_level(click, {}, Playing::hit, 10.0, -20.0, target);
  EXPECT_TRUE(c.peak_bound);
  EXPECT_LE(c.heard.peak_dbtp, -1.0);
  EXPECT_GT(c.heard.peak_dbtp, -1.5);
  EXPECT_LT(c.heard.loudness_lufs, -20.0);
  // The level stays in its range and in tenths.
  ModelEar faint(-60.0, -50.0);
  c = calibrate_level(faint, {}, Playing::note, 0.0, -20.0, target);
  EXPECT_EQ(c.level, 24.0);
  ModelEar silent(-120.0, -120.0);
  EXPECT_EQ(calibrate_level(silent, {}, Playing::note, -6.04, -20.0, target).level, -6.0);
}

TEST(OrvoCalibrate, PlayingFollowsTheKindOfSound) {
  const auto& list = factory_presets();
  const auto playing = [&](std::string_view name) {
    for (const FactoryPreset& p : list)
      if (p.name == name) return orvo_playing(p);
    ADD_FAILURE() << name;
    return Playing::note;
  };
  const std::pair<const char*, Playing> cases[] = {
      {"Kick Punch", Playing::hit},       {"Side Stick", Playing::hit},    {"Tick Hat", Playing::hit},       {"Slam", Playing::hit},
      {"Sub Sine", Playing::note},        {"Talkbox Lead", Playing::note}, {"Frozen Moment", Playing::note},
      {"Supersaw Lead", Playing::note},   {"Warm Pad", Playing::triad},    {"Electric Piano", Playing::triad},
      {"Lush Strings", Playing::triad},   {"Wide Supersaw", Playing::triad}, {"Deep Chord Pad", Playing::triad},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(playing(name), want) << name;
  EXPECT_EQ(as_played(Playing::triad, 48).keys, (std::vector<std::uint8_t>{48, 52, 55}));
  EXPECT_EQ(played_hard(Playing::note, 60).keys, (std::vector<std::uint8_t>{60, 64, 67, 71}));
  EXPECT_EQ(played_hard(Playing::note, 60).velocity, 127);
  EXPECT_EQ(played_hard(Playing::hit, 60).keys, (std::vector<std::uint8_t>{60}));
}

TEST(OrvoCalibrate, ASoundMayOnlySitUnderItsTargetWhereItsPeakHoldsItThere) {
  const LevelTarget t;
  const struct {
    Hearing heard;
    LevelVerdict verdict;
  } cases[] = {
      {{-21.4, -12.0}, LevelVerdict::on_target},     {{-18.6, -12.0}, LevelVerdict::on_target},
      {{-18.4, -12.0}, LevelVerdict::off_target},    {{-24.0, -1.2}, LevelVerdict::held_by_peak},
      {{-24.0, -2.1}, LevelVerdict::off_target},     {{-16.0, -1.2}, LevelVerdict::off_target},
  };
  for (const auto& c : cases)
    EXPECT_EQ(judge_level(c.heard, -20.0, t), c.verdict) << c.heard.loudness_lufs << " " << c.heard.peak_dbtp;
  EXPECT_EQ(judge_level({-23.0, -12.0}, -23.0, t), LevelVerdict::on_target);  // on its own offset
}

TEST(OrvoCalibrate, SpreadIsTheFifthToNinetyFifthPercentile) {
  std::vector<double> misses;
  for (int i = 1; i <= 100; ++i) misses.push_back(i);
  std::reverse(misses.begin(), misses.end());
  const Spread s = spread_of(misses);
  EXPECT_EQ(s.p5, 5.0);
  EXPECT_EQ(s.p95, 95.0);
  EXPECT_EQ(spread_of({}).p95, 0.0);
  EXPECT_EQ(spread_of({-2.0}).p5, -2.0);
}
}  // namespace
}  // namespace hm
