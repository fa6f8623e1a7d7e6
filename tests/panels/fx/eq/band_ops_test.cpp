// The EQ panel's band edits, read back from the events and values of a fake EQ instance.
#include "panels/fx/eq/band_ops.h"
#include "panels/fx/eq/eq_panel_state.h"
#include "panels/fx/fx_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

using testing::FakeInstance;
// A non-finite input, which set_eq_band_fields skips but the JSON builders turn into null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class EqBandOpsTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so the instance, editor state and selection must come
  // before the contexts built from them. The 1.0 is the panel's clock in seconds.
  FakeInstance inst{"eq"};
  PanelEditorState editor;
  PanelCtx panel{inst, editor, nullptr, 1.0};
  std::optional<std::size_t> selected;
  EqBandOpCtx ctx{panel, selected};

  // The values set since the last call, by parameter name.
  std::map<std::string, double> written() {
    // Draining empties the queue, so each call sees only newer events. The map keeps the last
    // value per name, so it can't show how often a parameter was sent, and gesture begins and ends
    // are dropped.
    std::map<std::string, double> out;
    for (const EditorEvent& e : inst.drain()) {
      if (e.kind == EditorEventKind::SetValue) out[std::string(inst.param_name(e.param))] = e.value;
    }
    return out;
  }
};

TEST_F(EqBandOpsTest, FieldsGoOutAsOneEditWhereTheLastPairWinsAndNonFiniteIsSkipped) {
  // Band indices count from 0 while names count from 1, so index 2 writes b3_ parameters. Gain
  // appears twice and must end at -2; the NaN Q must leave b3_q at 1.
  const EqFieldPair pairs[] = {{kEqGain, 4}, {kEqFreq, 500}, {kEqGain, -2}, {kEqQ, kNaN}};
  set_eq_band_fields(ctx, 2, pairs, "ui-9");
  EXPECT_EQ(written(), (std::map<std::string, double>{{"b3_freq", 500}, {"b3_gain", -2}}));
  EXPECT_EQ(panel.param_value("b3_q"), 1.0);
  EXPECT_EQ(editor.open_gestures.size(), 2u);  // the tag keeps both gestures open for the caller

  Json object = Json::object();
  // Index 23 is the last band and gives b24_slope. Index 24 and the field number kEqBandFields
  // both lie one past the end, so neither adds a key.
  put_eq_band_field(23, object, kEqSlope, 18);
  put_eq_band_field(0, object, kEqDynThresh, std::numeric_limits<double>::infinity());
  put_eq_band_field(24, object, kEqOn, 1);
  put_eq_band_field(0, object, kEqBandFields, 1);
  EXPECT_EQ(object, Json::parse(R"({"b24_slope": 18.0, "b1_dyn_thresh": null})"));
}

TEST_F(EqBandOpsTest, TypeChangesKeepQWithinAFamilyAndStartCutsAt24) {
  struct Case {
    std::uint8_t from;
    std::uint8_t to;
    std::map<std::string, double> writes;
  };
  // Q is rewritten only when the change leaves its family: bell to notch keeps 3, and so does low
  // shelf to high cut. Slope is set to 24 on entering the cuts from another type, but not between
  // low cut and high cut.
  const Case cases[] = {
      {kEqBell, kEqNotch, {{"b5_type", 5}}},
      {kEqBell, kEqLowCut, {{"b5_type", 3}, {"b5_q", 0.7071067811865476}, {"b5_slope", 24}}},
      {kEqLowCut, kEqHighCut, {{"b5_type", 4}}},
      {kEqLowShelf, kEqHighCut, {{"b5_type", 4}, {"b5_slope", 24}}},
      {kEqHighCut, kEqTilt, {{"b5_type", 7}, {"b5_q", 0.5}}},
      {kEqTilt, kEqNotch, {{"b5_type", 5}, {"b5_q", 4.0}}},
      {kEqBell, kEqBell, {}},
  };
  for (const Case& c : cases) {
    EqBandParams band;
    band.type = c.from;
    band.q = 3;
    set_eq_band_type(ctx, 4, band, c.to);
    EXPECT_EQ(written(), c.writes) << int(c.from) << " -> " << int(c.to);
  }
  // No tag was passed here, so each edit has closed its own gestures.
  EXPECT_TRUE(editor.open_gestures.empty());
}

TEST_F(EqBandOpsTest, DeleteSilencesTheBandAndUnsolosOnlyItself) {
  // solo_band counts from 1, with 0 for none, so 3 means index 2. The drain below keeps these
  // setup writes out of the first check.
  panel.set_param_value("solo_band", 3);
  panel.set_param_value("b3_on", 1);
  panel.set_param_value("b3_gain", 6);
  inst.drain();

  selected = 1;
  delete_eq_band(ctx, 1);
  EXPECT_EQ(written(), (std::map<std::string, double>{{"b2_bypass", 0}, {"b2_dyn_range", 0}, {"b2_on", 0}}));
  EXPECT_FALSE(selected);

  // Now the soloed band goes while another is selected: solo resets to 0 and the selection stays.
  selected = 0;
  delete_eq_band(ctx, 2);
  EXPECT_EQ(written(),
            (std::map<std::string, double>{{"b3_bypass", 0}, {"b3_dyn_range", 0}, {"b3_on", 0}, {"solo_band", 0}}));
  EXPECT_EQ(selected, 0u);
  EXPECT_EQ(panel.param_value("b3_gain"), 6.0);  // kept for the next band added there

  panel.set_param_value("solo_band", 2.6);  // a solo value between bands rounds to its band
  inst.drain();
  delete_eq_band(ctx, 2);
  EXPECT_EQ(written().count("solo_band"), 1u);
}

TEST_F(EqBandOpsTest, DeleteKeyActsOnlyOnASelectedEqBandHoveredWithinAQuarterSecond) {
  EffectPanelState state;
  CommandContext command;
  command.device = "eq";
  // The panel's clock reads 1.0 s.
  EXPECT_FALSE(delete_hovered_eq_band(state, panel, command));  // nothing selected

  EqPanelState& eq = state.panel_state<EqPanelState>();
  eq.selected_band = 4;
  eq.hover_time = 0.7;  // 0.3 s ago
  EXPECT_FALSE(delete_hovered_eq_band(state, panel, command));
  EXPECT_TRUE(written().empty());

  command.device = "tubeeq";
  // Only 0.1 s ago, so the hover is recent enough and the device name alone causes the refusal.
  eq.hover_time = 0.9;
  EXPECT_FALSE(delete_hovered_eq_band(state, panel, command));

  command.device = "eq";
  EXPECT_TRUE(delete_hovered_eq_band(state, panel, command));
  EXPECT_EQ(written(), (std::map<std::string, double>{{"b5_bypass", 0}, {"b5_dyn_range", 0}, {"b5_on", 0}}));
  EXPECT_FALSE(eq.selected_band);
}

TEST(EqBandAddArgs, FrequencyAndGainAreRoundedToTheirStepsAndOnlyTheTypesFieldsGo) {
  struct Case {
    std::uint8_t type;
    double freq;
    double gain;
    const char* args;
  };
  // The frequency is held to 10..30000 Hz and its step grows with it: 100.5 goes to 101, 1234.5 to
  // 1230, 12345 to 12300. Gain is held at 30 dB and rounded to 0.1, with -2.25 going to -2.3.
  const Case cases[] = {
      {kEqBell, 12345, 40, R"({"freq": 12300.0, "type": "bell", "gain": 30.0})"},
      {kEqLowShelf, 1234.5, -2.25, R"({"freq": 1230.0, "type": "low_shelf", "gain": -2.3})"},
      {kEqHighShelf, 100.5, 1, R"({"freq": 101.0, "type": "high_shelf", "gain": 1.0})"},
      {kEqLowCut, 5, 6, R"({"freq": 10.0, "type": "low_cut", "slope": 24})"},
      {kEqHighCut, 40000, 6, R"({"freq": 30000.0, "type": "high_cut", "slope": 24})"},
      {kEqNotch, 9999.99, 6, R"({"freq": 10000.0, "type": "notch"})"},
      {kEqBandPass, kNaN, 6, R"({"freq": null, "type": "band_pass"})"},
      {kEqTilt, 1000, kNaN, R"({"freq": 1000.0, "type": "tilt", "gain": null})"},
  };
  for (const Case& c : cases) {
    Json expected = Json::parse(c.args);
    expected["target"] = "Bus A";
    expected["plugin"] = "plugin";
    EXPECT_EQ(eq_band_add_args("Bus A", "plugin", c.type, c.freq, c.gain), expected) << c.args;
  }
  // Below 100 Hz the step is 0.1, which binary doubles can't hold exactly, hence the tolerance.
  EXPECT_NEAR(eq_band_add_args("t", "p", kEqBell, 63.27, 0)["freq"].get<double>(), 63.3, 1e-12);
}

TEST_F(EqBandOpsTest, BandAddRunsInTheBackgroundAndItsAnswerWaitsUnderItsJobKey) {
  request_eq_band_add(ctx, "plugin", "plugin", kEqLowCut, 12345, 5);
  std::optional<CommandResult> result;
  // Polls for at least 2 s before giving up. Replies must be accepted on each pass before the
  // result can be taken under its key.
  for (int i = 0; i < 1000 && !result; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    panel.accept_job_replies();
    result = panel.take_job_result(kEqBandAddJob);
  }
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->is_error()) << result->error_text();
  EXPECT_EQ(panel.param_value("b1_on"), 1.0);
  EXPECT_EQ(panel.param_value("b1_type"), 3.0);
  EXPECT_EQ(panel.param_value("b1_freq"), 12300.0);
  EXPECT_EQ(panel.param_value("b1_slope"), 24.0);
  EXPECT_EQ(panel.param_value("b1_gain"), 0.0);  // a cut has no gain to send
}

}  // namespace
}  // namespace hm
