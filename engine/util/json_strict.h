#pragma once
// Strict JSON reading for texts from outside (saved state, presets, command arguments):
// refuses a key given twice in one object and nesting deeper than a limit.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace hm {

using Json = nlohmann::json;
// Objects keep their keys in the order written; the system's documents list keys in a set order.
using OrderedJson = nlohmann::ordered_json;

struct JsonReadResult {
  Json value;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Parses text; fails with "duplicate key '<k>'", "nesting deeper than <n> levels" or the
// parser's message.
JsonReadResult read_json_strict(std::string_view text, std::size_t max_depth = 64);

// Writes a JSON number through the shared number formatter.
std::string json_number(double v);

}  // namespace hm
