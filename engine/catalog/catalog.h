#pragma once
// The built-in catalog, read from the devices' records: 38 entries in one table searched in
// order, 8 kept apart, and any record a test registers after them.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/device/params.h"

namespace hm {

// Room for the built-in records and a few registered ones.
inline constexpr std::size_t kMaxDeviceRecords = 64;

// [any-thread, no alloc] every record: the searched table in order, then the entries kept
// apart, then those registered with `register_device_record`.
std::span<const DeviceRecord* const> device_records();

// [any-thread, no alloc] the record whose id is exactly `id`, or null.
const DeviceRecord* find_device_record(std::string_view id);

// [main-thread, before any instance or lookup on another thread] adds a record after the built-in
// ones (a device that lives outside the engine's folders, such as a test's); false when the id is
// taken or there is no room. The record must outlive the process's use of the catalog.
bool register_device_record(const DeviceRecord& record);

// [any-thread] the entry of a device id; a record's alias ("galdren") in any letter case
// answers with its device.
const DeviceInfo* device_info(std::string_view id);

// [any-thread] all entries in the order of `device_records`.
std::span<const DeviceInfo* const> catalog_entries();

// [any-thread] whether the device's plug-in takes the host's sidechain input (and so carries
// the shell's `sc_external` switch): gate, pump, buscomp, vocoder, multiband, compressor.
bool device_takes_sidechain(std::string_view id);

// [any-thread, no alloc] the value moved onto the parameter's allowed setting by the device's
// stepped-value rule; a device or name without a rule returns the value unchanged.
double snap_stepped_param(std::string_view device_id, std::string_view name, double value);

// [any-thread] row position of a parameter name in a list, or none.
std::optional<std::size_t> param_index(std::span<const ParamSpec> params, std::string_view name);

// [main-thread] the benchmarks of every built device: its defaults in host blocks of 64 and
// 1024 frames at 48000 Hz, then the settings its record adds. Placeholders stay out.
std::vector<BenchCase> bench_table();

// [main-thread] every built audio effect at its defaults on noise and on a burst of noise
// followed by silence, side by side over the same length of audio: a device whose decaying states
// cost more than sound shows at once.
std::vector<BenchCase> silence_bench_table();

}  // namespace hm
