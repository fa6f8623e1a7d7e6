/*
 * Keeps each oscillator's playing table and swaps it when a table value or the user content
 * changes. select finds the new table and replace installs it; a swap that cannot happen yet is
 * remembered in wanted_ for retry.
 */
#include "engine/dsp/orvo/synth/osc_tables.h"

#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/tables/user_build.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::uint64_t fold(std::uint64_t h, std::string_view bytes) {
  for (unsigned char b : bytes) h = (h ^ b) * kFnvPrime;
  return h;
}

}  // namespace

std::uint64_t orvo_table_index(double value) {
  return std::min(saturating_cast<std::uint64_t>(value), kLastTableIndex);
}

std::uint64_t orvo_user_hash(const UserSlots& slots) {
  std::uint64_t h = kFnvBasis;
  for (const auto& slot : slots) {
    if (!slot) continue;
    h = fold(h, slot->name);
    h = fold(h, slot->data);
    h += slot->frames;
    // The harmonic count changes how the same payload decodes.
    h = (h ^ slot->harm) * kFnvPrime;
  }
  return h;
}

OrvoOscTables::OrvoOscTables() : fallback_(WavetableBank::table(0)) { table_.fill(fallback_); }

// The full check comes before anything moves, so a false return leaves the old table playing. With
// no link the old reference is released right here.
bool OrvoOscTables::replace(std::size_t osc, TableRef next, std::uint64_t id) {
  if (returns_) {
    if (returns_.full()) return false;
    returns_.push(std::move(table_[osc]));
  }
  table_[osc] = std::move(next);
  id_[osc] = id;
  return true;
}

void OrvoOscTables::select(std::size_t osc, double value) {
  // Dropped first, so a newer choice cancels an older pending one even when the chosen table
  // already plays.
  wanted_[osc].reset();
  const std::uint64_t index = orvo_table_index(value);
  bool done = true;
  if (index < kFactoryTables) {
    if (index == id_[osc]) return;
    TableRef t = WavetableBank::find(index);
    done = t && replace(osc, std::move(t), index);
  } else {
    // The content hash is part of the id, so choosing the same slot after its content changed
    // swaps the table. Index 161 reads user_[1].
    const std::uint64_t id = index + 31 * user_hash_;
    if (id == id_[osc]) return;
    const TableRef& user = user_[index - kFactoryTables];
    done = replace(osc, user ? user : fallback_, id);
  }
  if (!done) wanted_[osc] = value;
}

void OrvoOscTables::retry() {
  for (std::size_t osc = 0; osc < kOrvoOscillators; ++osc)
    if (wanted_[osc]) select(osc, *wanted_[osc]);
}

// Changes only the stored user tables; an oscillator keeps its current one until select runs
// again.
void OrvoOscTables::load_user(const UserSlots& slots) {
  const std::uint64_t h = orvo_user_hash(slots);
  if (h == user_hash_) return;
  user_hash_ = h;
  for (std::size_t i = 0; i < kUserTableSlots; ++i) user_[i] = slots[i] ? build_user_table(*slots[i]) : nullptr;
}

}  // namespace hm
