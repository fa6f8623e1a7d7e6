// Wavetable pictures: which frames a stack draws, the user-table previews and their keys, and
// the widgets' small laws.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/base64.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/table_picture.h"

namespace hm {
namespace {

// Checks the data behind the wavetable pictures without drawing them: which frames a stack shows,
// where each frame lies, and how previews are cached. User tables are built from raw bytes turned
// into base64, with a frame length of bytes / 4 / frames, so 8 bytes in one frame give 2. The
// panel state holds both the user slots and the preview cache, so the lookups in the preview test
// build on each other and their order matters.
UserTable user(std::string name, std::vector<std::uint8_t> bytes, std::uint64_t frames = 1) {
  return UserTable{std::move(name), "", base64_encode(bytes), frames, bytes.size() / 4 / frames};
}

TEST(TableStack, SpreadsAtMost22FramesEvenlyBackToFront) {
  const std::vector<std::size_t> many = table_stack_frames(48);
  ASSERT_EQ(many.size(), 22u);
  EXPECT_EQ(many.front(), 47u);
  EXPECT_EQ(many.back(), 0u);
  // The step is 47 / 21 = 2.238, and indices are rounded: 2.24 gives 2, 4.48 gives 4, 6.71 gives
  // 7. Cutting off would give 6.
  const std::vector<std::size_t> front(many.rbegin(), many.rbegin() + 4);
  EXPECT_EQ(front, (std::vector<std::size_t>{0, 2, 4, 7}));
  EXPECT_EQ(many[1], 45u);
  EXPECT_EQ(table_stack_frames(4), (std::vector<std::size_t>{3, 2, 1, 0}));
  EXPECT_EQ(table_stack_frames(1), (std::vector<std::size_t>{0}));
  // No frames is treated like one, so the list is not empty even then.
  EXPECT_EQ(table_stack_frames(0), (std::vector<std::size_t>{0}));
}

TEST(TableStack, OscillatorRowsAreWhereThePictureReadsThem) {
  for (std::size_t osc = 0; osc < 3; ++osc) {
    const std::string n = "osc" + std::to_string(osc + 1);
    // Table and position are found by their offsets 1 and 2 from the oscillator's first row, not
    // by name, so moving these rows would make the picture read other parameters.
    EXPECT_EQ(OrvoParamTable[kOrvoOscFirstRow + osc * kOrvoOscRows + 1].name, n + "_table");
    EXPECT_EQ(OrvoParamTable[kOrvoOscFirstRow + osc * kOrvoOscRows + 2].name, n + "_pos");
  }
}

TEST(TableStack, FramesRecedeAndASingleFrameLiesFlat) {
  const Rect r{{0, 0}, {200, 100}};
  // The second argument is the depth, 0 in front and 1 at the back. Over it the left edge moves
  // from 10 to 38, the baseline climbs from 72 to 20 and the amplitude shrinks from 20 to 7.6.
  const FrameGeometry front = table_frame_geometry(r, 0, false), back = table_frame_geometry(r, 1, false);
  EXPECT_FLOAT_EQ(front.left, 10);
  EXPECT_FLOAT_EQ(front.width, 180);
  EXPECT_FLOAT_EQ(front.baseline, 72);
  EXPECT_FLOAT_EQ(front.amplitude, 20);
  EXPECT_FLOAT_EQ(back.left, 38);
  EXPECT_FLOAT_EQ(back.baseline, 20);
  EXPECT_NEAR(back.amplitude, 7.6f, 1e-5f);
  const FrameGeometry flat = table_frame_geometry(r, 0.7f, true);
  EXPECT_FLOAT_EQ(flat.baseline, 54);
  EXPECT_FLOAT_EQ(flat.amplitude, 36);
}

TEST(UserPreviews, KeyedByNameFramesLengthAndData) {
  const std::vector<std::uint8_t> a{0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0}, b{0, 0x80, 0, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_NE(user_preview_key(user("Mine", a)), user_preview_key(user("Mine", b)));  // same length, new data
  EXPECT_EQ(user_preview_key(user("Mine", a)), user_preview_key(user("Mine", a)));
  // 12 is the length of the base64 text: 8 bytes need three groups of four characters. Tables a
  // and b share it, so only the part after it tells them apart.
  EXPECT_TRUE(user_preview_key(user("Mine", a)).starts_with("Mine:1:12:"));

  OrvoPanelState state;
  state.user_tables[1] = user("Mine", a);
  const auto first = orvo_table_preview(state, 161);
  EXPECT_EQ(first, orvo_table_preview(state, 161));  // reused
  EXPECT_EQ(first->frames, 1u);
  state.user_tables[1] = user("Mine", b);
  EXPECT_NE(first, orvo_table_preview(state, 161));
  state.user_tables[1] = user("Mine", {0xFF, 0xFF, 0, 0});  // another length
  orvo_table_preview(state, 161);
  EXPECT_EQ(state.user_preview_cache.size(), 3u);
  // An empty slot shows factory table 0; past 12 previews the cache starts over.
  EXPECT_EQ(orvo_table_preview(state, 162)->frames, orvo_table_preview(state, 0)->frames);
  for (std::uint8_t n = 0; n < 11; ++n) {
    state.user_tables[0] = user("T" + std::to_string(n), a);
    orvo_table_preview(state, 160);
  }
  // A size of 1 means the clear came with the last lookup, T10, which is then alone in the cache.
  EXPECT_EQ(state.user_preview_cache.size(), 1u);
  EXPECT_EQ(orvo_table_display_name(state, 160), "T10");
  EXPECT_EQ(orvo_table_display_name(state, 162), "User 3");
  // An index past the last user slot, 162, reads as that slot.
  EXPECT_EQ(orvo_table_display_name(state, 170), "User 3");
}

TEST(OrvoWidgetLaws, ActivityDotsLabelSizesAndDropDownText) {
  EXPECT_FALSE(activity_dot_alpha(0.01f));
  EXPECT_FALSE(activity_dot_alpha(0.0f));
  EXPECT_EQ(activity_dot_alpha(0.5f), 172);
  EXPECT_EQ(activity_dot_alpha(1.0f), 255);
  EXPECT_EQ(activity_dot_alpha(7.0f), 255);
  // The size is half the height, held between 9 and 11: 13 gives 6.5 and is raised to 9, 30 gives
  // 15 and is cut to 11.
  EXPECT_FLOAT_EQ(segmented_label_size(13), 9);
  EXPECT_FLOAT_EQ(segmented_label_size(30), 11);
  EXPECT_FLOAT_EQ(segmented_label_size(20), 10);
  EXPECT_EQ(dropdown_text_colour(orvo_colour::bright), orvo_colour::bright);
  EXPECT_NE(dropdown_text_colour(orvo_colour::accent), orvo_colour::accent);
  // The colour channels are scaled by the alpha too: 102 / 255 = 0.4, so 0x5C = 92 becomes 36.8,
  // rounded to 37.
  EXPECT_EQ(at_alpha(rgb(0x5CB0FF), 102), (Rgba{37, 70, 102, 102}));
  EXPECT_EQ(at_alpha(orvo_colour::accent, 25), (Rgba{5, 22, 19, 25}));
}

}  // namespace
}  // namespace hm
