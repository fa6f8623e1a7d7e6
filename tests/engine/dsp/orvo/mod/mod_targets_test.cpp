// What stored modulation numbers mean: sources and the destination list.
#include <gtest/gtest.h>

#include <set>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

// Pins the numbers that saved modulation slots hold, so reordering the destination or source list
// fails here. A destination number is mapped to a table row and back, and both directions must
// agree: 33 gives filter1_cutoff, whose row gives 33 again. The full destination list is then
// checked for repeats and for rows that aren't continuous.
TEST(OrvoModTargets, DestinationIndicesNameTheirRows) {
  const std::pair<std::size_t, std::string_view> cases[] = {
      {1, "osc1_pos"},         {9, "osc1_warp_amt"},      {10, "osc2_pos"},     {33, "filter1_cutoff"},
      {46, "level_db"},        {48, "env1_attack_ms"},    {68, "lfo1_rate"},    {72, "fx_dist_drive_db"},
      {99, "fx_eq_mid_q"},     {102, "fx_comp_amount"},   {103, "fx_comp_mix"}, {111, "fx_reverb_mix"},
      {118, "fx_shimmer_mix"}, {133, "fx_tape_stop"},     {142, "fx_pump_mix"}};
  for (const auto& [v, name] : cases) {
    auto r = orvo_destination_row(v);
    ASSERT_TRUE(r) << v;
    EXPECT_EQ(OrvoParamTable[*r].name, name) << v;
    EXPECT_EQ(orvo_destination_of_row(*r), v) << name;
  }
  // 0 stands for no destination and 142 is the highest real one, so 143 is the first number past
  // the end.
  for (std::size_t v : {0u, 143u, 200u, 255u}) EXPECT_FALSE(orvo_destination_row(v)) << v;
  EXPECT_EQ(orvo_mod_destinations().size(), kOrvoDestinationCount);
}

TEST(OrvoModTargets, DestinationsAreDistinctContinuousRows) {
  std::set<std::size_t> seen;
  for (std::size_t r : orvo_mod_destinations()) {
    EXPECT_TRUE(seen.insert(r).second) << r;
    EXPECT_EQ(orvo_param_kind(r), ParamKind::Continuous) << OrvoParamTable[r].name;
  }
  // These rows exist, since the lookup is dereferenced unchecked, yet none may be offered as a
  // destination.
  for (std::string_view name : {"fx_comp_threshold_db", "fx_reverb_size", "fx_shimmer_low_cut", "osc1_octave",
                                "fx_delay_sync", "mod1_amt", "macro1", "osc1_phase"})
    EXPECT_FALSE(orvo_destination_of_row(*orvo_param_index(name))) << name;
}

TEST(OrvoModTargets, SourceTable) {
  EXPECT_EQ(kOrvoModSources[0], "none");
  EXPECT_EQ(kOrvoModSources[12], "modwheel");
  EXPECT_EQ(kOrvoModSources[15], "macro1");
  EXPECT_EQ(kOrvoModSources[20], "follower");
  EXPECT_EQ(kOrvoModSources[22], "note_slide");
}

}  // namespace
}  // namespace hm
