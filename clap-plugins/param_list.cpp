/*
 * Turns catalog entries into the parameter records the host sees, and holds the rule that makes a
 * value fit its record. For each catalog parameter, build_param_list derives the kind, labels,
 * display name, module and id, then checks the range and indexes the ids. param_lists does this
 * once for all rows and keeps the result for the life of the process, so references to a list stay
 * valid. Faults in the tables, such as an inverted range or two equal ids, are fatal while the
 * lists are built.
 */
#include "clap-plugins/param_list.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "clap-plugins/device_rows.h"
#include "engine/catalog/catalog.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr std::size_t kModuleThreshold = 40;
constexpr std::string_view kRowMissing = "every plugin row names a built-in";
constexpr std::string_view kClampFault = "min > max, or either was NaN";

// The units the host steps by whole numbers, unless the device's record names its own.
constexpr std::string_view kSteppedUnits[] = {"oct", "band", "slot", "steps", "notes", "voices"};

// A non-empty list from the device's record replaces the default list rather than adding to it. It
// is searched first, so a unit named there is Stepped even if it is "bool" or "enum".
ParamKind param_kind(std::span<const std::string_view> stepped_units, std::string_view unit) {
  if (stepped_units.empty()) stepped_units = kSteppedUnits;
  if (std::find(stepped_units.begin(), stepped_units.end(), unit) != stepped_units.end()) return ParamKind::Stepped;
  if (unit == "bool") return ParamKind::Bool;
  if (unit == "enum") return ParamKind::Enum;
  return ParamKind::Continuous;
}

// Matched as whole lower-case words: "lfo4" reads "LFO4", but "lfo5" is not listed and reads
// "Lfo5".
constexpr std::array<std::string_view, 24> kAcronyms = {
    "eq",   "sc",   "fx",   "fm",   "am",   "rm",   "lfo",  "env",  "osc",
    "hpf",  "lpf",  "bpm",  "lfo1", "lfo2", "lfo3", "lfo4", "env1", "env2",
    "env3", "env4", "osc1", "osc2", "osc3", "adsr",
};

std::string upper_ascii(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Works on the first code point, not the first byte, since the upper-case form may take a
// different number of bytes. Text that does not start with valid UTF-8 comes back unchanged.
std::string capitalise(std::string_view word) {
  if (word.empty()) return {};
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(word.data());
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(word.size()), &cp);
  if (n <= 0 || cp < 0) return std::string(word);
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_toupper(cp), buf);
  std::string out(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
  out.append(word.substr(static_cast<std::size_t>(n)));
  return out;
}

// The end of the text counts as a separator, so the last part is emitted too. Empty parts are
// kept: "a__b" split at "_" gives "a", "" and "b". The parts are views into `text` and must not
// outlive it.
std::vector<std::string_view> split(std::string_view text, std::string_view seps) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || seps.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Option names as the host shows them: "sample_hold" reads "sample hold".
std::vector<std::string> option_labels(std::span<const std::string_view> options) {
  std::vector<std::string> labels;
  for (std::string_view option : options) {
    std::string label(option);
    std::replace(label.begin(), label.end(), '_', ' ');
    labels.push_back(std::move(label));
  }
  return labels;
}

void check_range(double min, double max) {
  // The negated form also catches NaN at either end.
  if (!(min <= max)) shell_fatal(kClampFault);
}

}  // namespace

std::optional<std::size_t> DeviceParamList::index_of_id(std::uint32_t id) const {
  auto it = id_index.find(id);
  if (it == id_index.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> DeviceParamList::index_of_name(std::string_view name) const {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].name == name) return i;
  }
  return std::nullopt;
}

std::string param_display_name(std::string_view name) {
  auto words = split(name, "_");
  constexpr std::string_view kUnitWords[] = {"s", "pct", "db", "ms", "hz", "st"};
  // Two words are required so that a name made of a unit alone is not emptied: "drive_db" reads
  // "Drive", while "db" reads "Db".
  if (words.size() >= 2 &&
      std::find(std::begin(kUnitWords), std::end(kUnitWords), words.back()) !=
          std::end(kUnitWords)) {
    words.pop_back();
  }
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    bool acronym = !words[i].empty() &&
                   std::find(kAcronyms.begin(), kAcronyms.end(), words[i]) != kAcronyms.end();
    out += acronym ? upper_ascii(words[i]) : capitalise(words[i]);
  }
  return out;
}

std::string param_module(std::string_view name) {
  // With no "_", `cut` is npos and the whole name is taken. "fx_delay_mix" gives "fx/delay",
  // "osc1_table" gives "osc1", and a bare "fx" stays "fx".
  auto cut = name.find('_');
  std::string_view first = name.substr(0, cut);
  if (first == "fx" && cut != std::string_view::npos) {
    std::string_view rest = name.substr(cut + 1);
    return "fx/" + std::string(rest.substr(0, rest.find('_')));
  }
  return std::string(first);
}

DeviceParamList build_param_list(std::size_t row) {
  const DeviceRow& device = DEVICE_ROWS.at(row);
  const DeviceInfo* info = device_info(device.id);
  if (info == nullptr) shell_fatal(kRowMissing);
  // A carrier input is always in use, so it gets no switch.
  return build_param_list(device.id, *info,
                          row_has_sidechain(row) && row_record(row).second_input != SecondInput::carrier);
}

DeviceParamList build_param_list(std::string_view device_id, const DeviceInfo& info,
                                 bool sidechain_record) {
  DeviceParamList list;
  list.device_id = device_id;
  list.records.reserve(info.params.size() + 1);
  const DeviceRecord* record = find_device_record(device_id);
  const std::span<const std::string_view> stepped_units = record ? record->stepped_units : std::span<const std::string_view>{};
  // Devices without a record get labels read from the help text; a record can turn this off, and
  // its enum parameters then have no labels unless it supplies options.
  const bool enum_labels = !record || record->enum_labels_from_help;
  const bool with_modules = info.params.size() > kModuleThreshold;

  for (std::size_t j = 0; j < info.params.size(); ++j) {
    const ParamSpec& spec = info.params[j];
    HostParam p;
    p.catalog_row = j;
    p.name = spec.name;
    p.unit = spec.unit;
    p.min = spec.min;
    p.max = spec.max;
    p.kind = param_kind(stepped_units, spec.unit);
    if (p.kind == ParamKind::Enum && record && record->enum_options) {
      // A device whose option tables live with its engine names them through its record. Values
      // number the options from 0 and the host's labels count from the row's minimum; a value
      // past the last option names nothing, so the host never offers one.
      if (auto options = record->enum_options(j)) {
        // `first` is capped at the option count because a subspan may not start past the end. With
        // five options and a minimum of 1, the labels are options 1 to 4 and the maximum is at
        // most 1 + 3 = 4. If no option is left, the maximum keeps its catalog value.
        const std::size_t first = std::min(options->size(), round_to<std::size_t>(p.min));
        p.enum_labels = option_labels(options->subspan(first));
        if (!p.enum_labels->empty())
          p.max = std::min(p.max, p.min + static_cast<double>(p.enum_labels->size() - 1));
      }
    } else if (p.kind == ParamKind::Enum && enum_labels) {
      p.enum_labels = enum_option_labels(spec.help, p.min, p.max);
    }
    p.display_name = param_display_name(spec.name);
    if (with_modules) p.module = param_module(spec.name);
    p.id = param_id(spec.name);
    // Checked after the options may have lowered the maximum and before the default is clamped to
    // the range. A default of 6 under a lowered maximum of 4 becomes 4.
    check_range(p.min, p.max);
    p.default_value = std::min(p.max, std::max(p.min, spec.default_value));
    p.main_thread_only = record && record->main_thread_only && record->main_thread_only(j, spec.name);
    list.records.push_back(std::move(p));
  }

  // Appended last and without a catalog_row, so that for the other records the position in the
  // list equals the catalog row.
  if (sidechain_record) {
    HostParam sc;
    sc.display_name = "External Sidechain";
    sc.name = kSidechainParamName;
    sc.unit = "bool";
    sc.min = 0.0;
    sc.max = 1.0;
    sc.default_value = 0.0;
    sc.id = kSidechainParamId;
    sc.kind = ParamKind::Bool;
    list.records.push_back(std::move(sc));
  }

  // Ids are hashes of names, so two names can meet in one id. emplace refuses the second, and
  // stopping here keeps host automation from reaching the wrong parameter.
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    const HostParam& p = list.records[i];
    if (!list.id_index.emplace(p.id, i).second) {
      shell_fatal(std::string(device_id) + ": parameter id collision on '" + std::string(p.name) +
                  "'");
    }
  }
  list.snaps_steps = record && record->snap;
  return list;
}

std::span<const DeviceParamList> param_lists() {
  // A function-local static is initialised once even when several threads make the first call.
  static const std::vector<DeviceParamList> lists = [] {
    std::vector<DeviceParamList> out;
    out.reserve(DEVICE_ROWS.size());
    for (std::size_t row = 0; row < DEVICE_ROWS.size(); ++row) out.push_back(build_param_list(row));
    return out;
  }();
  return lists;
}

// [any-thread, no alloc]
double sanitize_param_value(const DeviceParamList& list, std::size_t index, double value) {
  const HostParam& p = list.records[index];
  // Infinities become the default as well, not the nearest end of the range. The clamp comes
  // before rounding: on a stepped range of 0 to 4, 9.7 becomes 4 and 2.6 becomes 3. Step snapping
  // comes last, so it works on the rounded value.
  if (!std::isfinite(value)) value = p.default_value;
  check_range(p.min, p.max);
  value = std::min(p.max, std::max(p.min, value));
  if (p.kind != ParamKind::Continuous) value = round_half_away(value);
  if (list.snaps_steps) value = snap_stepped_param(list.device_id, p.name, value);
  return value;
}

}  // namespace hm
