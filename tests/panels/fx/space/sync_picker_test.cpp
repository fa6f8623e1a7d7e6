// The tempo-sync picker's choices: what a value shows, and what a click on a note row or a
// modifier writes.
#include "panels/fx/space/sync_picker.h"

#include <gtest/gtest.h>

#include <array>

namespace hm {
namespace {

constexpr std::array<NoteRow, 6> kPhaser = {{{0, "Free"}, {1, "1/4"}, {2, "1/2"}, {4, "1 bar"}, {8, "2 bars"}, {16, "4 bars"}}};
constexpr std::array<NoteRow, 6> kTremolo = {
    {{0, "Free"}, {0.125, "1/32"}, {0.25, "1/16"}, {0.5, "1/8"}, {1, "1/4"}, {2, "1/2"}}};

TEST(SyncPicker, WhatAValueShows) {
  struct Case {
    std::span<const NoteRow> rows;
    double value;
    std::optional<std::size_t> option, modifier;
  };
  const Case cases[] = {
      {kPhaser, 0.0, 0, std::nullopt},   {kPhaser, -1.0, 0, std::nullopt}, {kPhaser, 1.5, 1, 1},
      {kPhaser, 2.0 / 3.0, 1, 2},        {kPhaser, 16.0, 5, 0},            {kPhaser, 1.003, 1, 0},
      {kTremolo, 0.3, std::nullopt, std::nullopt}, {kTremolo, 0.75, 3, 1},   {kPhaser, 1.005, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const SyncSelection s = sync_selection(c.rows, c.value);
    EXPECT_EQ(s.option, c.option) << c.value;
    EXPECT_EQ(s.modifier, c.modifier) << c.value;
  }
}

TEST(SyncPicker, WhatAClickWrites) {
  const SyncSelection dotted_quarter = sync_selection(kPhaser, 1.5);
  EXPECT_EQ(sync_row_value(kPhaser, dotted_quarter, 2, 16), 3.0);  // dotted half
  EXPECT_EQ(sync_modifier_value(kPhaser, dotted_quarter, 2, 16), 2.0 / 3.0);
  EXPECT_EQ(sync_row_value(kPhaser, dotted_quarter, 0, 16), 0.0);  // free
  const SyncSelection four_bars = sync_selection(kPhaser, 16);
  EXPECT_EQ(sync_modifier_value(kPhaser, four_bars, 1, 16), std::nullopt);  // 24 beats is too long
  EXPECT_EQ(sync_row_value(kPhaser, sync_selection(kPhaser, 12), 5, 16), 16.0);  // dotted 4 bars: the plain length
  const SyncSelection free = sync_selection(kPhaser, 0);
  EXPECT_EQ(sync_row_value(kPhaser, free, 1, 16), 1.0);  // straight when nothing is selected
  EXPECT_EQ(sync_modifier_value(kPhaser, free, 1, 16), std::nullopt);
  EXPECT_EQ(sync_modifier_value(kTremolo, sync_selection(kTremolo, 0.3), 0, 16), std::nullopt);
}

}  // namespace
}  // namespace hm
