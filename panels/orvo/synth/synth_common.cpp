/*
 * Finds parameter rows by name and builds numbered names from zero-based indices: "filter", 0 and
 * "on" give "filter1_on".
 */
#include "panels/orvo/synth/synth_common.h"

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {

std::size_t orvo_row(std::string_view name) { return orvo_param_index(name).value_or(0); }

std::string orvo_numbered(std::string_view prefix, std::size_t index, std::string_view suffix) {
  std::string out(prefix);
  out += std::to_string(index + 1);
  out += '_';
  out += suffix;
  return out;
}

}  // namespace hm
