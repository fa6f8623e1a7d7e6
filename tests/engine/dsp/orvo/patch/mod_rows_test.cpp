// Modulation slots read as rows and written by name.
#include <gtest/gtest.h>

#include <limits>

#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"

namespace hm {
namespace {

// Covers both directions between modulation slots and the flat parameter map: orvo_mod_row and
// orvo_mod_rows read stored numbers into rows, and orvo_add_mod takes names and writes, updates or
// clears a slot. Reading has to cope with stored values that are out of range or not numbers.
// Writing mutates the map that is passed in, so the longer tests are sequences in which each call
// depends on the slots left by the one before. Rows count slots from 0, while the add function and
// the parameter names count from 1.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The result is dereferenced unchecked, so the name must exist in the parameter table.
std::size_t row(std::string_view name) { return *orvo_param_index(name); }

// The variant holds the slot number on success, counted from 1, or an error text. A slot number of
// 0 means that there was nothing to remove.
std::variant<std::size_t, std::string> add(ParamMap& m, std::string_view src, std::string_view dst, double amt,
                                           std::optional<std::string_view> via = std::nullopt) {
  return orvo_add_mod(m, src, dst, amt, via);
}

TEST(OrvoModRow, ReadsActiveSlots) {
  ParamMap m{{"mod1_src", 5}, {"mod1_dst", 33}, {"mod1_amt", 0.4}};
  auto r = orvo_mod_row(m, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->slot, 0u);
  EXPECT_EQ(r->src, 5u);
  // The stored 33 is a position in the destination list; the row holds the index into the
  // parameter table instead.
  EXPECT_EQ(r->dst, row("filter1_cutoff"));
  EXPECT_EQ(r->amt, 0.4);
  EXPECT_EQ(r->via, 0u);
  EXPECT_TRUE(orvo_mod_rows(ParamMap{}, 0, 32).empty());
}

TEST(OrvoModRow, SlotsThatGiveNoRow) {
  const ParamMap base{{"mod1_src", 5}, {"mod1_dst", 33}, {"mod1_amt", 0.4}};
  // Each entry replaces one value of a working slot. The source list ends at 22, so 23 is the
  // first bad source, and 0 stands for none in both lists.
  const std::pair<std::string, double> spoilers[] = {
      {"mod1_amt", 0}, {"mod1_src", 0}, {"mod1_src", 23}, {"mod1_src", kNaN}, {"mod1_dst", 143},
      {"mod1_dst", 0}, {"mod1_dst", -4}, {"mod1_dst", kNaN}};
  for (const auto& [name, value] : spoilers) {
    // A fresh copy per case, so one spoiled value cannot hide the effect of the next.
    ParamMap m = base;
    m[name] = value;
    EXPECT_FALSE(orvo_mod_row(m, 0)) << name << " " << value;
  }
  // Slot indexes run from 0 to 31, so 32 is the first one past the end.
  EXPECT_FALSE(orvo_mod_row(base, 32));
}

// A via past the source table or not a number reads as none: its readers index the table with it.
TEST(OrvoModRow, ViaOutsideTheSourceTableReadsAsNone) {
  // The value is rounded before the range test: 22.4 becomes 22 and is kept, 23 becomes none. The
  // row itself survives, whereas a bad source makes the whole slot inactive.
  const std::pair<double, std::size_t> cases[] = {{12, 12}, {22, 22}, {22.4, 22}, {23, 0}, {255, 0}, {kNaN, 0}, {-3, 0}, {kInf, 0}};
  for (const auto& [via, read] : cases) {
    ParamMap m{{"mod2_src", 1}, {"mod2_dst", 46}, {"mod2_amt", -0.5}, {"mod2_via", via}};
    auto r = orvo_mod_row(m, 1);
    ASSERT_TRUE(r) << via;
    EXPECT_EQ(r->via, read) << via;
  }
}

TEST(OrvoAddMod, WritesUpdatesAndClears) {
  ParamMap m;
  EXPECT_EQ(add(m, "lfo1", "pitch", 0.5), (std::variant<std::size_t, std::string>(std::size_t{1})));
  EXPECT_EQ(m, (ParamMap{{"mod1_src", 5}, {"mod1_dst", 44}, {"mod1_amt", 0.5}}));
  // The same source and destination find their old slot again, so the amount changes in place and
  // no second row appears.
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", "pitch", 0.25)), 1u);
  EXPECT_EQ(m.at("mod1_amt"), 0.25);
  // An amount of 0 removes the slot's keys from the map and returns the number of the slot it
  // freed. Repeating it finds no such row and returns 0.
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", "pitch", 0)), 1u);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", "pitch", 0)), 0u);

  // An update without a via keeps the one it had; amounts are clamped.
  EXPECT_EQ(std::get<std::size_t>(add(m, "LFO 1", "pitch", 3, "mw")), 1u);
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", "pitch", 0.3)), 1u);
  EXPECT_EQ(m.at("mod1_via"), 12);
  EXPECT_EQ(m.at("mod1_amt"), 0.3);
  EXPECT_EQ(std::get<std::size_t>(add(m, "env2", "cutoff", -7)), 2u);
  EXPECT_EQ(m.at("mod2_amt"), -1);

  // A freed slot is the next one taken, and it starts clean.
  m["mod1_amt"] = 0;
  EXPECT_EQ(std::get<std::size_t>(add(m, "macro1", "level", 0.2)), 1u);
  EXPECT_EQ(m.count("mod1_via"), 0u);
  EXPECT_EQ(m.at("mod1_dst"), 46);
}

TEST(OrvoAddMod, ReusesAnInactiveSlotHoldingThePair) {
  // Slot 1 has no amount and would be the first free one, yet slot 4 wins because it already holds
  // lfo1 and pitch. Its via is kept, as in an update.
  ParamMap m{{"mod1_src", 9}, {"mod1_dst", 1}, {"mod4_src", 5}, {"mod4_dst", 44}, {"mod4_via", 3}};
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", "pitch", 0.5)), 4u);
  EXPECT_EQ(m.at("mod4_via"), 3);
}

TEST(OrvoAddMod, AllSlotsInUse) {
  ParamMap m;
  const auto destinations = *orvo_enum_options(row("mod1_dst"));
  // Starts at 1 because option 0 is "none". Every destination differs, so each call needs a new
  // slot and they fill in order.
  for (std::size_t i = 1; i <= 32; ++i) ASSERT_EQ(std::get<std::size_t>(add(m, "lfo1", destinations[i], 0.1)), i);
  EXPECT_EQ(orvo_mod_rows(m, 0, 32).size(), 32u);
  EXPECT_EQ(std::get<std::string>(add(m, "lfo2", "pitch", 0.5)),
            "all 32 modulation slots are in use; remove one by setting its amount to 0");
  // A full table refuses only new pairs. Updating slot 7 and clearing slot 9 still work, and the
  // cleared slot then takes the pair that was refused.
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", destinations[7], -0.4)), 7u);
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo1", destinations[9], 0)), 9u);
  EXPECT_EQ(std::get<std::size_t>(add(m, "lfo2", "pitch", 0.5)), 9u);
}

TEST(OrvoAddMod, Errors) {
  ParamMap m;
  const std::string need = "a modulation needs a source and a destination";
  EXPECT_EQ(std::get<std::string>(add(m, "none", "pitch", 0.5)), need);
  EXPECT_EQ(std::get<std::string>(add(m, "lfo1", "none", 0.5)), need);
  EXPECT_EQ(std::get<std::string>(add(m, "lfo1", "pitch", kInf)), "amount must be a number between -1 and 1");
  EXPECT_EQ(std::get<std::string>(add(m, "lfo1", "pitch", kNaN)), "amount must be a number between -1 and 1");
  EXPECT_EQ(std::get<std::string>(add(m, "lfo9", "pitch", 0.5)),
            "'lfo9' is not a choice for mod1_src. Use one of: none, env1, env2, env3, env4, lfo1, lfo2, lfo3, lfo4, "
            "velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1, macro2, macro3, macro4, chaos, "
            "follower, note_pressure, note_slide");
  EXPECT_EQ(std::get<std::string>(add(m, "lfo1", "zzzz", 0.5)), "'zzzz' is not a choice for mod1_dst. See fx_params with all=true");
  // A refused call must leave the map untouched, with no half-written slot.
  EXPECT_TRUE(m.empty());
}

}  // namespace
}  // namespace hm
