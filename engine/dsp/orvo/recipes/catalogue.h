#pragma once
// The factory wavetable catalogue: 160 tables, none stored as samples. Rows 0 to 51 are made by
// a generator function each, rows 52 to 159 by a parametric recipe; the bank builds a table's
// frames from its row the first time it is asked for, and the editor and the option lists read
// the names, categories and frame counts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/dsp/orvo/recipes/functions.h"

namespace hm {

inline constexpr std::size_t kFactoryTableCount = 160;
inline constexpr std::size_t kFunctionRecipeCount = 52;
inline constexpr std::size_t kParamRecipeCount = kFactoryTableCount - kFunctionRecipeCount;

// Factory index i below 52.
struct FunctionRecipe {
  bool time_domain = false;  // func draws 16384 samples of one cycle, else it fills 1024 bins
  recipes::RecipeFunction func = nullptr;
  std::string_view name;
  std::string_view category;  // analog, sync, digital, spectral, evolving, vocal, fm, growl, ...
  std::string_view about;     // one lower-case line: what the table is and how it moves
  std::uint64_t frames = 0;   // 4, 16, 32, 48 or 64
};

// Factory index 52 + row.
struct ParamRecipe {
  std::string_view name;
  std::string_view category;
  std::string_view about;
  std::string_view kind;  // the family run_param_recipe dispatches to
  std::uint64_t frames = 0;
  std::array<float, 6> params{};  // p0..p5, meaning per kind; p5 is read only by "fm"
};

extern const std::array<FunctionRecipe, kFunctionRecipeCount> FUNCTION_RECIPES;
extern const std::array<ParamRecipe, kParamRecipeCount> PARAM_RECIPES;

// What the table lists and pickers show of one factory table.
struct FactoryTableFacts {
  std::string_view name;
  std::string_view category;
  std::string_view about;
  std::uint64_t frames = 0;
};

// [any-thread, no alloc] the facts of factory table `index` (0 to 159); index must be in range.
FactoryTableFacts factory_table_facts(std::size_t index);

}  // namespace hm
