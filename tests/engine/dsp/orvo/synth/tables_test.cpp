/*
 * Follows wavetables between the bank, the keeper and the device. The device only looks up factory
 * tables that somebody already holds, so a test must hold or keep a table before applying the
 * parameter that selects it. Replaced tables travel back through the keeper, whose collect drops
 * them. User tables come from the loaded state instead and are picked up by the next apply_params.
 */
#include <gtest/gtest.h>

#include "engine/dsp/orvo/synth/table_keeper.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/util/base64.h"
#include "tests/engine/dsp/orvo/synth/probe_voice.h"

namespace hm {
namespace {

// The leading null leaves the first user slot empty, so the table sits in the second, which number
// 161 selects.
std::string state_with_slot2(std::string_view about, std::uint64_t harm) {
  return std::string(R"({"preset":null,"user":[null,{"name":"mine","about":")") + std::string(about) +
         R"(","frames":1,"harm":)" + std::to_string(harm) + R"(,"data":"//8AAA=="}]})";
}

TEST(OrvoTables, FactoryTablesAreOnlyFoundAndRetriedUntilSomeoneHoldsThem) {
  auto s = make_probe_synth();
  const Wavetable* start = s->context().wavetables[0];
  s->apply_params({{"osc1_table", 131}});  // nobody holds 131
  EXPECT_EQ(s->context().wavetables[0], start);
  EXPECT_TRUE(s->tables().waiting(0));
  // Each block repeats the lookup, but it still fails here, and the old table must keep playing.
  run_block(*s, {}, 16);
  EXPECT_EQ(s->context().wavetables[0], start);
  const TableRef held = WavetableBank::table(131);
  run_block(*s, {}, 16);
  EXPECT_EQ(s->context().wavetables[0], held.get());
  EXPECT_FALSE(s->tables().waiting(0));
}

TEST(OrvoTables, AReplacedTableGoesBackToTheMainThread) {
  OrvoTableKeeper keeper;
  auto s = make_probe_synth();
  ASSERT_TRUE(keeper.attach(*s));
  // A weak pointer observes the table's lifetime without prolonging it.
  std::weak_ptr<const Wavetable> watch;
  {
    // This reference ends with the block, which leaves the device as the holder.
    const TableRef t = WavetableBank::table(17);
    watch = t;
    s->apply_params({{"osc1_table", 17}});
  }
  ASSERT_FALSE(watch.expired()) << "the device holds it";
  const double next[3] = {18, 0, 0};
  // Table 18 must be held before the parameter changes, or the device would find nothing and stay
  // on 17.
  keeper.keep(next);
  s->apply_params({{"osc1_table", 18}});
  EXPECT_EQ(s->context().wavetables[0], WavetableBank::find(18).get());
  EXPECT_FALSE(watch.expired()) << "handed back, not freed by the device";
  keeper.collect();
  EXPECT_TRUE(watch.expired());
  s.reset();
  keeper.collect();
  // Once the device is gone, collecting also removes the keeper's link to it.
  EXPECT_EQ(keeper.links(), 0u);
}

TEST(OrvoTables, TheKeeperHoldsTheNewestTwelve) {
  OrvoTableKeeper keeper;
  // Five rounds of three keep tables 1 to 15; with room for twelve, 1 to 3 drop out and 4 to 15
  // remain.
  for (double first = 1; first <= 13; first += 3) {
    const double values[3] = {first, first + 1, first + 2};
    keeper.keep(values);
  }
  EXPECT_EQ(keeper.kept(), 12u);
  EXPECT_EQ(WavetableBank::find(1), nullptr) << "the oldest was let go";
  EXPECT_NE(WavetableBank::find(15), nullptr);
  keeper.keep(ParamMap{{"osc1_table", 15.0}, {"osc2_table", 161.0}});  // 0 for the missing third
  EXPECT_EQ(keeper.kept(), 12u);
  EXPECT_NE(WavetableBank::find(0), nullptr);
}

TEST(OrvoTables, UserSlotsFollowTheStateAndFallBackToTableZero) {
  auto s = make_probe_synth();
  const ParamMap map{{"osc2_table", 161}};
  s->apply_params(map);
  EXPECT_EQ(s->context().wavetables[1], s->tables().fallback());
  s->load_state(state_with_slot2("first", 1));
  s->apply_params(map);
  const Wavetable* user = s->context().wavetables[1];
  EXPECT_NE(user, s->tables().fallback());
  // The description is not content: no rebuild. The harmonic count is.
  s->load_state(state_with_slot2("second", 1));
  s->apply_params(map);
  // The same address shows the table was left alone, although the state was loaded again with
  // another description.
  EXPECT_EQ(s->context().wavetables[1], user);
  const std::uint64_t hash = s->tables().user_hash();
  s->load_state(state_with_slot2("second", 2));
  EXPECT_NE(s->tables().user_hash(), hash);
  // Loading no state clears the user slots, so 161 has nothing to play and falls back again.
  s->load_state(std::nullopt);
  s->apply_params(map);
  EXPECT_EQ(s->context().wavetables[1], s->tables().fallback());
}

}  // namespace
}  // namespace hm
