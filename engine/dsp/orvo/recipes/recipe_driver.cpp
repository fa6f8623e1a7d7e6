/*
 * Routes a table index and a position to the code that draws that frame. Low indices select a
 * generator function, which either writes bins itself or draws a cycle for cycle_to_bins; the rest
 * select a parametric row whose kind name is looked up in a table. The bins must arrive zeroed
 * because many kinds add to them.
 */
#include "engine/dsp/orvo/recipes/recipe_driver.h"

#include <cassert>
#include <vector>

#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/recipes/kinds.h"
#include "engine/dsp/orvo/recipes/recipe_core.h"

namespace hm::recipes {
namespace {

struct KindEntry {
  std::string_view name;
  KindFunction run;
};
// A new kind needs an entry here, or run_param_recipe returns false for its rows.
constexpr KindEntry kKinds[] = {
    {"additive", additive}, {"vocal", vocal}, {"morph", morph}, {"comb", comb},   {"walk", walk},
    {"band", band},         {"metal", metal}, {"organ", organ}, {"growl", growl}, {"fm", fm},
    {"sync", sync},         {"pd", pd},       {"fold", fold},   {"crush", crush}, {"chip", chip},
};

}  // namespace

bool run_param_recipe(std::string_view kind, const std::array<float, 6>& params, float x,
                      std::span<Complex> bins) {
  for (const KindEntry& k : kKinds) {
    if (k.name == kind) {
      k.run(params, x, bins);
      return true;
    }
  }
  return false;
}

void factory_frame_spectrum(std::size_t index, float x, std::span<Complex> bins) {
  assert(index < kFactoryTableCount && bins.size() >= kFrameBins);
  if (index >= kFunctionRecipeCount) {
    const ParamRecipe& row = PARAM_RECIPES[index - kFunctionRecipeCount];
    run_param_recipe(row.kind, row.params, x, bins);
    return;
  }
  const FunctionRecipe& row = FUNCTION_RECIPES[index];
  if (!row.time_domain) {
    // The generator sees the bins as interleaved real and imaginary floats, but the count it
    // receives is in bins.
    row.func(x, reinterpret_cast<float*>(bins.data()), kFrameBins);
    return;
  }
  std::vector<float> cycle(kCycleSamples);
  row.func(x, cycle.data(), kCycleSamples);
  cycle_to_bins(cycle, bins, kFrameBins);
}

float frame_position(std::size_t j, std::size_t frames) {
  // Five frames give 0, 0.25, 0.5, 0.75 and 1.
  return frames <= 1 ? 0.0f : static_cast<float>(j) / static_cast<float>(frames - 1);
}

}  // namespace hm::recipes
