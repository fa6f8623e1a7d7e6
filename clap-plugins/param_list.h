#pragma once
// The host's view of a device's parameters: one record per catalog row (plus the shell's own
// external-sidechain switch), with CLAP ids, display names, modules and kinds. One list per
// plug-in row, built once per process and shared by every instance, the audio thread and the
// editor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/device/param_kind.h"
#include "engine/device/params.h"

namespace hm {

struct HostParam {
  std::optional<std::size_t> catalog_row;  // none for `sc_external`
  std::string display_name;
  std::string module;  // empty for devices with 40 parameters or fewer
  std::optional<std::vector<std::string>> enum_labels;
  std::string_view name;  // the catalog name: the key of state, editor and commands
  std::string_view unit;
  double min = 0.0;
  double max = 0.0;
  double default_value = 0.0;  // already inside min..max
  std::uint32_t id = 0;
  bool main_thread_only = false;  // never offered to the device's set_param on the audio thread
  ParamKind kind = ParamKind::Continuous;
};

struct DeviceParamList {
  std::vector<HostParam> records;  // catalog order, `sc_external` last when present
  std::string_view device_id;
  std::unordered_map<std::uint32_t, std::size_t> id_index;
  bool snaps_steps = false;  // values pass snap_stepped_param (buscomp, clipper, opto, fet)

  // [any-thread, no alloc] record position of a CLAP id, or none.
  std::optional<std::size_t> index_of_id(std::uint32_t id) const;
  // [any-thread, no alloc] record position of a parameter name, or none.
  std::optional<std::size_t> index_of_name(std::string_view name) const;
};

inline constexpr std::string_view kSidechainParamName = "sc_external";
inline constexpr std::uint32_t kSidechainParamId = 9333635;

// [any-thread] the list of one plug-in row; fatal when the row's device has no catalog entry,
// a range is inverted or two names share an id.
DeviceParamList build_param_list(std::size_t row);
// [any-thread] the same from a given catalog entry; `sidechain_record` appends `sc_external`.
DeviceParamList build_param_list(std::string_view device_id, const DeviceInfo& info,
                                 bool sidechain_record);

// [any-thread] the 45 lists in plug-in row order, built on the first call.
std::span<const DeviceParamList> param_lists();

// [any-thread] 32-bit FNV-1a of the name's bytes with the top bit cleared.
constexpr std::uint32_t param_id(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h & 0x7fffffffu;
}

// [any-thread] host name of a catalog name: words at "_", a trailing unit word dropped,
// acronyms upper-cased, other words capitalised ("osc1_table" -> "OSC1 Table").
std::string param_display_name(std::string_view name);

// [any-thread] CLAP module path of a parameter of a device with more than 40 parameters: the
// first word, or "fx/" and the second word for effects-rack names.
std::string param_module(std::string_view name);

// [any-thread, no alloc] the one rule for every value written into a parameter store: a
// non-finite value becomes the default, then clamp, then whole numbers for stepped, bool and
// enum kinds, then the classic compressors' allowed steps.
double sanitize_param_value(const DeviceParamList& list, std::size_t index, double value);

}  // namespace hm
