/*
 * Reads modulation slots out of a parameter map and writes them back by name. Readers go through
 * orvo_mod_row, which rounds the stored numbers and drops any slot that would do nothing.
 * orvo_add_mod resolves its names first, then picks a slot and stores values through
 * orvo_set_row_value, so an error return leaves the map untouched.
 */
#include "engine/dsp/orvo/patch/mod_rows.h"

#include <cmath>
#include <cstdint>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Offsets of a slot's four rows, in table order.
enum Field : std::size_t { kSrc = 0, kDst = 1, kAmt = 2, kVia = 3 };

// The slot counts from 0: slot 2 with kAmt is 234 + 8 + 2 = row 244, the amount of the third slot.
std::size_t row_of(std::size_t slot, Field field) { return kOrvoModFirstRow + 4 * slot + field; }

double value_of(const ParamMap& map, std::size_t row) {
  const ParamSpec& spec = OrvoParamTable[row];
  return param_or(map, spec.name, spec.default_value);
}

// A source index as stored: halves away from zero; negative and NaN give 0.
std::size_t source_index(double v) { return round_to<std::size_t>(v); }

}  // namespace

std::optional<ModRow> orvo_mod_row(const ParamMap& map, std::size_t slot) {
  if (slot >= kOrvoModSlots) return std::nullopt;
  const std::size_t src = source_index(value_of(map, row_of(slot, kSrc)));
  const std::int64_t d = round_to<std::int64_t>(value_of(map, row_of(slot, kDst)));
  const double amt = value_of(map, row_of(slot, kAmt));
  // Tested while still signed, because a negative value cast to std::size_t would turn into a huge
  // index.
  if (d < 1) return std::nullopt;
  const auto dst = orvo_destination_row(static_cast<std::size_t>(d));
  if (!dst || src < 1 || src >= kOrvoSourceCount || amt == 0.0) return std::nullopt;
  // Readers index the 23-entry source table with the via: anything past it means none.
  std::size_t via = source_index(value_of(map, row_of(slot, kVia)));
  if (via >= kOrvoSourceCount) via = 0;
  return ModRow{slot, src, *dst, amt, via};
}

std::vector<ModRow> orvo_mod_rows(const ParamMap& map, std::size_t first, std::size_t end) {
  std::vector<ModRow> rows;
  for (std::size_t slot = first; slot < end && slot < kOrvoModSlots; ++slot)
    if (auto row = orvo_mod_row(map, slot)) rows.push_back(*row);
  return rows;
}

std::variant<std::size_t, std::string> orvo_add_mod(ParamMap& map, std::string_view source,
                                                    std::string_view destination, double amount,
                                                    std::optional<std::string_view> via) {
  // Slot 0's rows stand in for all slots when names are looked up.
  auto src = orvo_option_index(row_of(0, kSrc), source);
  if (auto* error = std::get_if<std::string>(&src)) return std::move(*error);
  auto dst = orvo_option_index(row_of(0, kDst), destination);
  if (auto* error = std::get_if<std::string>(&dst)) return std::move(*error);
  const std::size_t s = std::get<std::size_t>(src);
  const std::size_t d = std::get<std::size_t>(dst);
  if (s == 0 || d == 0) return std::string("a modulation needs a source and a destination");
  if (!std::isfinite(amount)) return std::string("amount must be a number between -1 and 1");
  // Left unset when no via is given, so a reused slot keeps its own. A via that resolves to index
  // 0 is still set, and removes the old one.
  std::optional<std::size_t> via_index;
  if (via && !via->empty()) {
    auto v = orvo_option_index(row_of(0, kVia), *via);
    if (auto* error = std::get_if<std::string>(&v)) return std::move(*error);
    via_index = std::get<std::size_t>(v);
  }

  // An inactive slot holding the same pair is reused, whatever its amount.
  std::optional<std::size_t> slot = orvo_mod_pair_slot(map, s, d);
  if (amount == 0.0) {
    if (!slot) return std::size_t{0};
    orvo_clear_mod_slot(map, *slot);
    return *slot + 1;
  }
  if (!slot) {
    // Only active slots count as taken, so a slot with leftovers can be chosen; clearing it below
    // keeps its old via from leaking into the new modulation.
    bool taken[kOrvoModSlots] = {};
    for (const ModRow& row : orvo_mod_rows(map, 0, kOrvoModSlots)) taken[row.slot] = true;
    for (std::size_t i = 0; i < kOrvoModSlots && !slot; ++i)
      if (!taken[i]) slot = i;
    if (!slot) return std::string("all 32 modulation slots are in use; remove one by setting its amount to 0");
    orvo_clear_mod_slot(map, *slot);
  }
  orvo_set_row_value(map, row_of(*slot, kSrc), static_cast<double>(s));
  orvo_set_row_value(map, row_of(*slot, kDst), static_cast<double>(d));
  // Out-of-range amounts are pulled in, not refused: 3 is stored as 1.
  orvo_set_row_value(map, row_of(*slot, kAmt), clamp_to(amount, -1.0, 1.0));
  if (via_index) orvo_set_row_value(map, row_of(*slot, kVia), static_cast<double>(*via_index));
  return *slot + 1;
}

// Compares the stored values with whole indices without rounding them. If several slots hold the
// pair, the lowest wins.
std::optional<std::size_t> orvo_mod_pair_slot(const ParamMap& map, std::size_t source, std::size_t destination) {
  for (std::size_t i = 0; i < kOrvoModSlots; ++i)
    if (value_of(map, row_of(i, kSrc)) == static_cast<double>(source) &&
        value_of(map, row_of(i, kDst)) == static_cast<double>(destination))
      return i;
  return std::nullopt;
}

void orvo_clear_mod_slot(ParamMap& map, std::size_t slot) {
  // Slot 32 would compute row 362, the first row of the effects rack, so the bound protects
  // unrelated settings.
  if (slot >= kOrvoModSlots) return;
  for (Field f : {kSrc, kDst, kAmt, kVia}) orvo_set_row_value(map, row_of(slot, f), OrvoParamTable[row_of(slot, f)].default_value);
}

void orvo_set_row_value(ParamMap& map, std::size_t row, double value) {
  (void)orvo_set_named_params(map, ParamMap{{std::string(OrvoParamTable[row].name), value}});
}

}  // namespace hm
