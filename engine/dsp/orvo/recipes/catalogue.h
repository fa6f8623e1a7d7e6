#pragma once
// The factory wavetable catalogue: 160 tables, none stored as samples. Rows 0 to 51 are made by
// a generator function each, rows 52 to 159 by a parametric recipe; the bank builds a table's
// frames from its row the first time it is asked for, and the editor and the option lists read
// the names, categories and frame counts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hm {

inline constexpr std::size_t kFactoryTableCount = 160;
inline constexpr std::size_t kFunctionRecipeCount = 52;
inline constexpr std::size_t kParamRecipeCount = kFactoryTableCount - kFunctionRecipeCount;

// Factory index i below 52.
struct FunctionRecipe {
  std::string_view name;
  std::string_view category;  // analog, sync, digital, spectral, evolving, vocal, fm, growl, ...
  std::uint64_t frames = 0;   // 4, 16, 32, 48 or 64
};

// Factory index 52 + row.
struct ParamRecipe {
  std::string_view name;
  std::string_view category;
  std::uint64_t frames = 0;
};

extern const std::array<FunctionRecipe, kFunctionRecipeCount> FUNCTION_RECIPES;
extern const std::array<ParamRecipe, kParamRecipeCount> PARAM_RECIPES;

// What the table lists and pickers show of one factory table.
struct FactoryTableFacts {
  std::string_view name;
  std::string_view category;
  std::uint64_t frames = 0;
};

// [any-thread, no alloc] the facts of factory table `index` (0 to 159); index must be in range.
FactoryTableFacts factory_table_facts(std::size_t index);

}  // namespace hm
