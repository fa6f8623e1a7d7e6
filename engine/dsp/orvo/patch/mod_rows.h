#pragma once
// Orvo's modulation slots read out of a name-to-value map as rows, and written into one by
// source and destination name. A slot is four ordinary rows, `mod<i>_src`, `_dst`, `_amt` and
// `_via`, so the matrix is saved, restored and automated like any other parameter.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct ModRow {
  std::size_t slot = 0;  // 0 to 31
  std::size_t src = 0;   // 1 to 22
  std::size_t dst = 0;   // the destination's parameter row
  double amt = 0.0;      // never 0
  std::size_t via = 0;   // 0 to 22, 0 for none
};

// [any-thread] the active row of slot index 0 to 31, or none.
std::optional<ModRow> orvo_mod_row(const ParamMap& map, std::size_t slot);

// [any-thread] the active rows of slot indices first up to end, in slot order.
std::vector<ModRow> orvo_mod_rows(const ParamMap& map, std::size_t first, std::size_t end);

// [any-thread] writes one modulation: an existing slot with the same source and destination is
// updated (its via kept unless one is given) or, with amount 0, cleared; a new pair takes the
// lowest free slot. Returns the 1-based slot written or cleared, 0 when nothing was done, or an
// error text.
std::variant<std::size_t, std::string> orvo_add_mod(ParamMap& map, std::string_view source,
                                                    std::string_view destination, double amount,
                                                    std::optional<std::string_view> via);

// [any-thread] the first slot, active or not, whose stored source index and destination value
// (1 to 142) are these: the slot a write of that pair goes to.
std::optional<std::size_t> orvo_mod_pair_slot(const ParamMap& map, std::size_t source, std::size_t destination);

// [any-thread] slot index 0 to 31 back to its defaults (no names left in the map).
void orvo_clear_mod_slot(ParamMap& map, std::size_t slot);

// [any-thread] one value stored under the row's name through the named setter; a refusal is
// ignored, as the callers write only values within range.
void orvo_set_row_value(ParamMap& map, std::size_t row, double value);

}  // namespace hm
