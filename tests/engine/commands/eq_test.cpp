// The EQ's commands: eq_band_add through the dispatcher, and the EQ path of the parameter setter.
#include <gtest/gtest.h>

#include "engine/catalog/catalog.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dispatch/set_params.h"

namespace hm {
namespace {

// Starts from the EQ's complete default parameters. The returned context is independent, so a test
// can switch bands on without touching another.
CommandContext eq_context() {
  CommandContext ctx;
  ctx.device = ctx.device_label = "eq";
  ctx.params = default_param_map(device_info("eq")->params);
  return ctx;
}

// Takes the context by reference, so the parameters the command writes can be checked afterwards.
CommandResult add(CommandContext& ctx, const Json& args) { return run_command("eq_band_add", args, ctx); }

TEST(EqBandAddCommand, FreqAloneAddsADefaultBell) {
  CommandContext ctx = eq_context();
  const CommandResult r = add(ctx, Json{{"freq", 1000}});
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(r.json().dump(),
            R"({"band":1,"dyn_range":0.0,"dyn_thresh":-30.0,"freq":1000.0,"gain":0.0,"place":"stereo",)"
            R"("plugin":"plugin","prefix":"b1","q":1.0,"slope":12.0,"type":"bell"})");
  EXPECT_EQ(ctx.params["b1_on"], 1);
  EXPECT_EQ(ctx.params["b1_bypass"], 0);
}

TEST(EqBandAddCommand, ArgumentsAreReadLeniently) {
  // A number for type or place is a position counted from 0, rounded and held in range: 9 ends at
  // the last type, tilt, 2.5 becomes 3, low_cut, and place 3.5 becomes 4, side. The default q
  // depends on the type, 4.0 for a notch and 0.5 for a tilt, and also replaces a q that is not a
  // number.
  struct Case { Json args; const char* key; Json want; };
  const Case cases[] = {
      {{{"freq", 100}, {"type", 9}}, "type", "tilt"},
      {{{"freq", 100}, {"type", -2}}, "type", "bell"},
      {{{"freq", 100}, {"type", 2.5}}, "type", "low_cut"},
      {{{"freq", 100}, {"type", "Low-Cut"}}, "type", "low_cut"},
      {{{"freq", 100}, {"type", nullptr}}, "type", "bell"},
      {{{"freq", 100}, {"type", "notch"}}, "q", 4.0},
      {{{"freq", 100}, {"type", "tilt"}, {"q", "wide"}}, "q", 0.5},
      {{{"freq", 100}, {"slope", 10}}, "slope", 12.0},
      {{{"freq", 5}}, "freq", 10.0},
      {{{"freq", 100}, {"gain", 45}}, "gain", 30.0},
      {{{"freq", 100}, {"place", "Centre"}}, "place", "mid"},
      {{{"freq", 100}, {"place", 3.5}}, "place", "side"},
      {{{"freq", 100}, {"dyn_range", -6}, {"dyn_thresh", -40}}, "dyn_range", -6.0},
  };
  for (const Case& c : cases) {
    // A new context for every case keeps the bands free; a shared one would use up a band with
    // each call.
    CommandContext ctx = eq_context();
    const CommandResult r = add(ctx, c.args);
    ASSERT_TRUE(r.is_value()) << c.args.dump();
    EXPECT_EQ(r.json()[c.key], c.want) << c.args.dump();
  }
}

TEST(EqBandAddCommand, ErrorsNameWhatIsWrongAndChangeNothing) {
  // Leniency has limits: freq must be a real number, not text, and a type of true is refused
  // although null counts as not given.
  struct Case { Json args; const char* error; };
  const Case cases[] = {
      {Json::object(), "missing number 'freq'"},
      {Json::array({1000}), "arguments must be a JSON object"},
      {{{"freq", "1000"}}, "missing number 'freq'"},
      {{{"freq", 100}, {"type", true}}, "'type' must be a name"},
      {{{"freq", 100}, {"type", "shelf"}},
       "unknown band type 'shelf'. Use one of: bell, low_shelf, high_shelf, low_cut, high_cut, notch, band_pass, tilt"},
      {{{"freq", 100}, {"place", Json::array()}}, "'place' must be a name"},
      {{{"freq", 100}, {"place", "mid side"}},
       "unknown placement 'mid side'. Use one of: stereo, left, right, mid, side"},
  };
  for (const Case& c : cases) {
    CommandContext ctx = eq_context();
    const ParamMap before = ctx.params;
    EXPECT_EQ(add(ctx, c.args), CommandResult::error(c.error)) << c.args.dump();
    EXPECT_EQ(ctx.params, before);
  }
  CommandContext full = eq_context();
  // Occupies every band from b1 to b24, leaving the command none to take.
  for (int b = 1; b <= 24; ++b) full.params["b" + std::to_string(b) + "_on"] = 1;
  const ParamMap before = full.params;
  EXPECT_EQ(add(full, Json{{"freq", 100}}),
            CommandResult::error("all 24 EQ bands are in use — turn one off first (bN_on = 0)"));
  EXPECT_EQ(full.params, before);
}

TEST(EqBandAddCommand, TakesTheFirstFreeBandAndOnlyForTheEq) {
  CommandContext ctx = eq_context();
  for (const char* on : {"b1_on", "b2_on", "b3_on"}) ctx.params[on] = 1;
  // "hs" is short for high_shelf, stored as 2, its position in the list of types. Band 4 is the
  // first one off, and band 5 stays off.
  const CommandResult r = add(ctx, Json{{"freq", 440}, {"type", "hs"}});
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(r.json()["band"], 4);
  EXPECT_EQ(r.json()["prefix"], "b4");
  EXPECT_EQ(ctx.params["b4_type"], 2);
  EXPECT_EQ(ctx.params["b5_on"], 0);

  // The command name is right but the device is not, so the call is left unhandled and is no
  // error.
  CommandContext other = eq_context();
  other.device = "tubeeq";
  EXPECT_TRUE(add(other, Json{{"freq", 440}}).is_not_handled());
}

// A failed set leaves the map as it was, edits sorted before the failing name included.
TEST(EqSetDeviceParams, AllOrNothing) {
  ParamMap map = default_param_map(device_info("eq")->params);
  const ParamMap before = map;
  auto err = set_device_params("eq", map, {{"b1_gain", 3}, {"zzz", 1}});
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("'eq' has no parameter 'zzz'. Valid: output_db, auto_gain", 0), 0u);
  EXPECT_EQ(map, before);

  // The setter returns an error text or nothing, so false means success. Setting a gain also
  // switches its band on, and ls_gain is routed to band 5, which becomes type 1, the low shelf.
  EXPECT_FALSE(set_device_params("eq", map, {{"b1_gain", 3}, {"ls_gain", 2}}));
  EXPECT_EQ(map["b1_gain"], 3);
  EXPECT_EQ(map["b1_on"], 1);
  EXPECT_EQ(map["b5_on"], 1);
  EXPECT_EQ(map["b5_type"], 1);
}

}  // namespace
}  // namespace hm
