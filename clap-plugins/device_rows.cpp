/*
 * Builds the plug-in row table from the device records and keeps the process's one device choice.
 * The table is filled once on first use, and a bad set of records aborts the process instead of
 * yielding a partial table. Selection looks an id up in that table and stores its row index in an
 * atomic that later calls compare against.
 */
#include "clap-plugins/device_rows.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/catalog/catalog.h"
#include "engine/util/unicode_text.h"

namespace hm {

const std::array<DeviceRow, kDeviceRowCount>& device_rows() {
  static const std::array<DeviceRow, kDeviceRowCount> rows = [] {
    std::array<DeviceRow, kDeviceRowCount> out{};
    std::array<bool, kDeviceRowCount> filled{};
    for (const DeviceRecord* r : device_records()) {
      const PluginFacts& p = r->plugin;
      // A negative row marks a device without a plug-in. It must be skipped before the cast, which
      // would turn -1 into a huge index.
      if (p.row < 0) continue;
      const auto row = static_cast<std::size_t>(p.row);
      // The range test comes first, so filled[row] is read only for rows 0 to 44.
      if (row >= kDeviceRowCount || filled[row]) shell_fatal("device records name a plug-in row twice or past the table");
      out[row] = {r->id(), p.code, p.clap_features, p.vst3_subcategories, p.kind};
      filled[row] = true;
    }
    // With duplicates ruled out above, this proves every slot was written exactly once.
    for (bool f : filled)
      if (!f) shell_fatal("a plug-in row has no device record");
    return out;
  }();
  return rows;
}

const std::array<DeviceRow, kDeviceRowCount>& DEVICE_ROWS = device_rows();

const DeviceRecord& row_record(std::size_t row) {
  // at() throws for a row past the table.
  const DeviceRecord* r = find_device_record(device_rows().at(row).id);
  if (!r) shell_fatal("every plugin row names a built-in");
  return *r;
}

std::string_view kind_main_feature(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Instrument: return "instrument";
    case DeviceKind::AudioEffect: return "audio-effect";
    case DeviceKind::NoteEffect: return "note-effect";
  }
  return "audio-effect";
}

std::string_view kind_au_type(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Instrument: return "aumu";
    case DeviceKind::AudioEffect: return "aufx";
    case DeviceKind::NoteEffect: return "aumi";
  }
  return "aufx";
}

// [any-thread]
bool row_has_sidechain(std::size_t row) {
  if (row >= DEVICE_ROWS.size() || DEVICE_ROWS[row].kind != DeviceKind::AudioEffect) return false;
  return device_takes_sidechain(DEVICE_ROWS[row].id);
}

// [any-thread]
std::optional<std::size_t> find_row(std::string_view id) {
  for (std::size_t i = 0; i < DEVICE_ROWS.size(); ++i) {
    if (DEVICE_ROWS[i].id == id) return i;
  }
  return std::nullopt;
}

namespace {
// -1 until the first valid selection; written once under the mutex, read without it after.
std::atomic<int> g_selected{-1};
std::mutex g_select_mutex;
}  // namespace

// [any-thread]
bool select_device(const char* id) {
  if (id == nullptr) return false;
  std::string_view text(id);
  if (!is_valid_utf8(text)) return false;
  auto row = find_row(text);
  if (!row) return false;
  int wanted = static_cast<int>(*row);
  int current = g_selected.load(std::memory_order_acquire);
  if (current < 0) {
    std::lock_guard lock(g_select_mutex);
    // Another thread may have selected while this one waited, so the value is read again; the
    // mutex already orders it, hence relaxed.
    current = g_selected.load(std::memory_order_relaxed);
    if (current < 0) {
      g_selected.store(wanted, std::memory_order_release);
      current = wanted;
    }
  }
  // If row 7 was chosen first, asking for 7 again gives true and asking for 9 gives false.
  return current == wanted;
}

// [any-thread]
std::optional<std::size_t> selected_row() {
  int current = g_selected.load(std::memory_order_acquire);
  if (current < 0) return std::nullopt;
  return static_cast<std::size_t>(current);
}

[[noreturn]] void shell_fatal(std::string_view message) {
  // The precision limits the print to the view's length, as a string_view need not end in NUL.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace hm
