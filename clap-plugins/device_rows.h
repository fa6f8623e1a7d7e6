#pragma once
// The fixed table of the 45 plug-in devices, read from the devices' records, and the
// once-per-process choice of the one this library serves. The row index is the plug-in index of
// the factories, so the order is fixed: each record names its row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/device/device_record.h"
#include "engine/util/unicode_text.h"  // is_valid_utf8

namespace hm {

struct DeviceRow {
  std::string_view id;
  std::string_view code;  // four ASCII letters, the AUv2 subtype
  std::span<const std::string_view> clap_features;  // without the kind's main feature
  std::string_view vst3_subcategories;
  DeviceKind kind;
};

inline constexpr std::size_t kDeviceRowCount = 45;
// [any-thread] the rows, built from the records once.
const std::array<DeviceRow, kDeviceRowCount>& device_rows();
extern const std::array<DeviceRow, kDeviceRowCount>& DEVICE_ROWS;

// [any-thread] "instrument", "audio-effect" or "note-effect".
std::string_view kind_main_feature(DeviceKind kind);
// [any-thread] "aumu", "aufx" or "aumi".
std::string_view kind_au_type(DeviceKind kind);

// [any-thread] whether the row's plug-in has a second (sidechain) audio input.
bool row_has_sidechain(std::size_t row);

// [any-thread] the record of a row's device.
const DeviceRecord& row_record(std::size_t row);

// [any-thread] fixes the process's row on the first valid id; true when `id` names the
// selected row. Null, non-UTF-8 and unknown ids return false and select nothing.
bool select_device(const char* id);

// [any-thread] the selected row, or none before the first valid selection.
std::optional<std::size_t> selected_row();

// [any-thread] first row whose id equals `id` byte for byte, or none.
std::optional<std::size_t> find_row(std::string_view id);

// [any-thread] an internal error that the fixed tables rule out: message on stderr, then abort.
[[noreturn]] void shell_fatal(std::string_view message);

}  // namespace hm
