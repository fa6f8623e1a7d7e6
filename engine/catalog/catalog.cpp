/*
 * Gathers the device records into one fixed table and answers lookups by id, alias and position
 * from it. The table is sorted and filled while the library loads; later registrations append to
 * it without moving anything. Readers take a span over the slots counted so far and scan it in
 * order, without a lock. The benchmark lists are built from the same scan.
 */
#include "engine/catalog/catalog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <utility>

#include "engine/presets/user_presets.h"
#include "engine/util/unicode_text.h"

namespace hm {

// The build's list of the records the device folders declare (generated; order of names).
extern const DeviceRecord* const kBuiltinRecords[];
extern const std::size_t kBuiltinRecordCount;

namespace {

// Before anything runs, the preset store learns the preset moves of the records.
[[maybe_unused]] const bool kPresetMigrationsSet = [] {
  // Records without a migration are left out, so the store receives only ones it can call.
  std::vector<PresetMigration> moves;
  for (std::size_t i = 0; i < kBuiltinRecordCount; ++i)
    if (kBuiltinRecords[i]->migrate_presets) moves.push_back(kBuiltinRecords[i]->migrate_presets);
  set_preset_migrations(moves);
  return true;
}();

// Slot i of both arrays belongs to the same device. The arrays never grow or move, so a span
// handed out earlier stays valid after a registration and merely lacks the new record.
struct Table {
  std::array<const DeviceRecord*, kMaxDeviceRecords> records{};
  std::array<const DeviceInfo*, kMaxDeviceRecords> infos{};
  // Slots below `count` are written once, before `count` passes them.
  std::atomic<std::size_t> count{0};
};

Table& table() {
  static Table* t = [] {
    static Table tab;
    const std::size_t n = std::min(kBuiltinRecordCount, kMaxDeviceRecords);
    std::copy_n(kBuiltinRecords, n, tab.records.begin());
    std::sort(tab.records.begin(), tab.records.begin() + static_cast<std::ptrdiff_t>(n),
              [](const DeviceRecord* a, const DeviceRecord* b) {
                // The kept-apart flag outranks the position: a record kept apart at position 2
                // still sorts after an ordinary one at position 9.
                if (a->catalog_kept_apart != b->catalog_kept_apart) return !a->catalog_kept_apart;
                return a->catalog_position < b->catalog_position;
              });
    // Filled after the sort, or the two arrays would disagree about which device a slot holds.
    for (std::size_t i = 0; i < n; ++i) tab.infos[i] = tab.records[i]->info;
    tab.count.store(n, std::memory_order_release);
    return &tab;
  }();
  return *t;
}

// Built while the library loads, so no later first use (an audio thread's) builds it.
[[maybe_unused]] const bool kTableBuilt = (table(), true);

}  // namespace

std::span<const DeviceRecord* const> device_records() {
  Table& t = table();
  return {t.records.data(), t.count.load(std::memory_order_acquire)};
}

const DeviceRecord* find_device_record(std::string_view id) {
  for (const DeviceRecord* r : device_records())
    if (r->id() == id) return r;
  return nullptr;
}

// The record's address is stored, not a copy. The count is read and later stored as n + 1 without
// a lock, so registrations must not overlap; the slots are filled first because the release store
// is what shows them to readers.
bool register_device_record(const DeviceRecord& record) {
  Table& t = table();
  const std::size_t n = t.count.load(std::memory_order_acquire);
  if (n >= kMaxDeviceRecords || record.info == nullptr || find_device_record(record.id())) return false;
  t.records[n] = &record;
  t.infos[n] = record.info;
  t.count.store(n + 1, std::memory_order_release);
  return true;
}

const DeviceInfo* device_info(std::string_view id) {
  // Aliases are tried over the whole table before any id, so an alias wins over an id spelled the
  // same. Ids must match exactly.
  for (const DeviceRecord* r : device_records())
    if (!r->alias.empty() && equals_ignoring_ascii_case(id, r->alias)) return r->info;
  const DeviceRecord* r = find_device_record(id);
  return r ? r->info : nullptr;
}

std::span<const DeviceInfo* const> catalog_entries() {
  Table& t = table();
  return {t.infos.data(), t.count.load(std::memory_order_acquire)};
}

std::optional<std::size_t> param_index(std::span<const ParamSpec> params, std::string_view name) {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return i;
  return std::nullopt;
}

bool device_takes_sidechain(std::string_view id) {
  // An alias is not resolved here: only the exact id finds the record, and an unknown id answers
  // false.
  const DeviceRecord* r = find_device_record(id);
  return r && r->second_input != SecondInput::none;
}

double snap_stepped_param(std::string_view device_id, std::string_view name, double value) {
  const DeviceRecord* r = find_device_record(device_id);
  return r && r->snap ? r->snap(name, value) : value;
}

std::vector<BenchCase> bench_table() {
  std::vector<BenchCase> out;
  for (const DeviceRecord* r : device_records()) {
    if (r->make) add_bench_blocks(out, "device/" + std::string(r->id()), *r->info, default_param_map(r->info->params));
  }
  // A second pass, so that the default cases of all devices come before the settings the records
  // add.
  for (const DeviceRecord* r : device_records()) {
    if (!r->make || !r->bench) continue;
    for (BenchCase& c : r->bench()) out.push_back(std::move(c));
  }
  return out;
}

// The block count is 60 * 48000 / 1024 = 2812.5, rounded up. Both signals get the same count, so
// their costs compare directly.
std::vector<BenchCase> silence_bench_table() {
  // Two cycles of the burst signal: 60 s of audio in blocks of 1024 at 48000 Hz.
  constexpr std::size_t kBlocks = 2813;
  std::vector<BenchCase> out;
  for (const DeviceRecord* r : device_records()) {
    if (!r->make || r->plugin.kind != DeviceKind::AudioEffect) continue;
    const std::string label = "silence/" + std::string(r->id());
    for (auto [signal, name] : {std::pair{BenchSignal::noise, "/noise"}, {BenchSignal::burst, "/after-burst"}}) {
      BenchCase c = bench_case(label + name, *r->info, default_param_map(r->info->params));
      c.signal = signal;
      c.blocks = kBlocks;
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace hm
