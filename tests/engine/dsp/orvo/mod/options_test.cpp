// Option words of Orvo's enum rows.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

// Checks the word lists behind enum rows, where a word's position is the number stored for it.
// This helper fetches a list by row name; the tests then compare list sizes with the table's
// ranges and sample single words.
std::span<const std::string_view> options_of(std::string_view name) {
  auto o = orvo_enum_options(*orvo_param_index(name));
  // Not fatal, because the function returns a value. The empty span makes the caller's size
  // assertion stop the test before anything is indexed.
  EXPECT_TRUE(o) << name;
  return o.value_or(std::span<const std::string_view>{});
}

// Every enum row has a list naming its whole range; only the destination rows reach past it.
TEST(OrvoEnumOptions, EveryEnumRowHasItsList) {
  for (std::size_t r = 0; r < kOrvoParamCount; ++r) {
    const ParamSpec& s = OrvoParamTable[r];
    auto o = orvo_enum_options(r);
    ASSERT_EQ(o.has_value(), orvo_param_kind(r) == ParamKind::Enum) << s.name;
    if (!o) continue;
    // These rows allow numbers up to 255, but the list has only 'none' and the 142 real
    // destinations.
    if (s.name.ends_with("_dst"))
      EXPECT_EQ(o->size(), 143u);
    else
      EXPECT_GE(o->size(), static_cast<std::size_t>(s.max) + 1) << s.name;
  }
}

TEST(OrvoEnumOptions, Lists) {
  struct Case {
    std::string_view row;
    std::size_t size, index;
    std::string_view word;
  };
  // Wavetable lists hold 160 built-in names, then three user slots at 160 to 162. fx_gate_rate has
  // 16 words although its row starts at 1, so index 0 still counts.
  const Case cases[] = {
      {"osc1_table", 163, 0, "Basic Shapes"}, {"osc2_table", 163, 159, "Shift Register"},
      {"osc3_table", 163, 160, "User 1"},     {"osc3_table", 163, 162, "User 3"},
      {"fx_gate_rate", 16, 13, "1/16"},       {"lfo3_sync", 16, 0, "off"},
      {"mod7_dst", 143, 0, "none"},           {"mod7_dst", 143, 1, "osc1_pos"},
      {"mod2_via", 23, 12, "modwheel"},       {"osc2_warp", 10, 8, "phase_dist"},
      {"filter2_type", 10, 7, "ladder"},      {"lfo4_shape", 8, 6, "smooth_random"},
      {"fx_filter_type", 4, 3, "notch"},      {"fx_pump_shape", 7, 5, "snib"},
      {"noise_route", 4, 3, "direct"},        {"fx_resonator_chord", 6, 2, "fifths"},
  };
  for (const Case& c : cases) {
    auto o = options_of(c.row);
    ASSERT_EQ(o.size(), c.size) << c.row;
    EXPECT_EQ(o[c.index], c.word) << c.row;
  }
  EXPECT_FALSE(orvo_enum_options(*orvo_param_index("level_db")));
  EXPECT_FALSE(orvo_enum_options(*orvo_param_index("soft_clip")));
}

}  // namespace
}  // namespace hm
