/*
 * Guards the factory table catalogue: its rows must be well formed, its frames repeatable, and a
 * few tables must keep their known spectra. Facts are looked up by table index; the frame count
 * found there is turned into positions by frame_position, and each position is rendered into a
 * fresh zeroed frame. Indices count as part of the contract, since names, descriptions and sums
 * are pinned to them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/recipes/recipe_frames.h"

namespace hm::recipes {
namespace {

using testing::Frame;

TEST(FactoryCatalogue, RowsAreComplete) {
  // A row added or removed earlier in the catalogue shifts these names and fails here.
  EXPECT_EQ(factory_table_facts(52).name, "Soft Saw Stack");
  EXPECT_EQ(factory_table_facts(159).name, "Shift Register");
  const std::pair<std::size_t, std::string_view> fixed_about[] = {
      {0, "sine, triangle, saw, square at positions 0, 1/3, 2/3, 1"},
      {18, "saw with notches that slide through the spectrum, like a phaser frozen in the wave"},
      {33, "electric-piano tine: mellow at 0, barking at 1 (map velocity to position)"},
      {86, "200 high partials breathing independently: airy, glittering"},
      {156, "pulse duty 50, 25, 12.5, 6.25 %: the four console pulse widths"},
  };
  for (const auto& [index, about] : fixed_about) EXPECT_EQ(factory_table_facts(index).about, about) << index;
  const std::set<std::string_view> categories{"analog", "sync",     "digital", "spectral", "evolving", "vocal",
                                               "fm",     "growl",    "metallic", "organ",   "chiptune", "noise"};
  const std::set<std::uint64_t> frame_counts{4, 16, 32, 48, 64};
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kFactoryTableCount; ++i) {
    const FactoryTableFacts f = factory_table_facts(i);
    EXPECT_TRUE(categories.count(f.category)) << i;
    EXPECT_TRUE(frame_counts.count(f.frames)) << i;
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // shows up.
    EXPECT_TRUE(names.insert(f.name).second) << "repeated name at " << i;
    ASSERT_FALSE(f.about.empty()) << i;
    // Descriptions stay free of capitals. The cast is needed because isupper is undefined for
    // negative char values.
    for (char c : f.about) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << i << ": " << f.about;
  }
  for (const FunctionRecipe& r : FUNCTION_RECIPES) EXPECT_NE(r.func, nullptr) << r.name;
  for (const ParamRecipe& r : PARAM_RECIPES) {
    Frame f = testing::zero_frame();
    // The driver returns false for a kind it does not know, so this catches a misspelled kind in
    // the table. The content of the frame is not looked at.
    EXPECT_TRUE(run_param_recipe(r.kind, r.params, 0.5f, f)) << r.name;
  }
}

// A sum over a frame that moves with any change of its shape: magnitudes weighted by harmonic.
double weighted_sum(const Frame& f) {
  double s = 0.0;
  // The weight is k % 17 + 1, so energy that moves to a neighbouring bin changes the sum:
  // magnitude 1 counts 17 in bin 16 but 1 in bin 17. Bin 0 and all phases are left out.
  for (std::size_t k = 1; k < f.size(); ++k) s += std::abs(f[k]) * static_cast<double>(k % 17 + 1);
  return s;
}

TEST(FactoryCatalogue, EveryFrameIsReproducible) {
  // A table dropped by the bank and built again must come back bit for bit.
  for (std::size_t i = 0; i < kFactoryTableCount; ++i) {
    const std::size_t frames = factory_table_facts(i).frames;
    for (std::size_t j = 0; j < frames; ++j) {
      const float x = frame_position(j, frames);
      const Frame a = testing::factory_frame(i, x);
      const Frame b = testing::factory_frame(i, x);
      ASSERT_EQ(a, b) << "table " << i << " frame " << j;
      // The equality above already fails on NaN, which never equals itself, but two equal
      // infinities would pass it, so finiteness is checked separately.
      for (const Complex& c : a) ASSERT_TRUE(std::isfinite(c.real()) && std::isfinite(c.imag())) << i << " " << j;
    }
  }
}

TEST(FactoryCatalogue, PinnedTables) {
  // Sums over all frames of a few tables, one per family of noise, transform and fold; the
  // last bits of the maths library may move them only slightly.
  struct Case {
    std::size_t index;
    double sum;
  };
  const Case cases[] = {
      {26, 1440.16261}, {50, 28339.8889}, {86, 5053.10124}, {93, 280.003955},
      {126, 2331.11622}, {127, 1850.97442}, {142, 5971.65723}, {159, 1341.57788},
  };
  for (const Case& c : cases) {
    const std::size_t frames = factory_table_facts(c.index).frames;
    double sum = 0.0;
    for (std::size_t j = 0; j < frames; ++j) sum += weighted_sum(testing::factory_frame(c.index, frame_position(j, frames)));
    // The tolerance is relative, one part in ten thousand: about 2.8 for table 50 but only 0.028
    // for table 93.
    EXPECT_NEAR(sum, c.sum, 1e-4 * c.sum) << c.index;
  }
}

}  // namespace
}  // namespace hm::recipes
