// The plug-in's saved state as "clap.state" loads it: the envelope read and checked against the
// plug-in it names, every value passed through the shell's one rule, the state text handed to a
// fresh device of that plug-in, a short render. A state that loads writes back to itself.
#include <cmath>
#include <variant>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/factory.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/state.h"
#include "engine/catalog/catalog.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  std::vector<std::string> seeds;
  for (std::size_t row = 0; row < kDeviceRowCount; ++row) {
    const DeviceParamList list = build_param_list(row);
    ParamMap values;
    for (const HostParam& p : list.records) values.emplace(std::string(p.name), p.default_value);
    const DeviceRecord& record = row_record(row);
    std::optional<std::string> state = record.default_state ? record.default_state() : std::nullopt;
    seeds.push_back(write_saved_json(
        make_saved(std::string(kPluginIdPrefix) + std::string(DEVICE_ROWS[row].id), values, state)));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view bytes = fuzz::as_text(data, size);
  auto any = parse_saved(bytes);
  const Saved* named = std::get_if<Saved>(&any);
  if (!named) return 0;
  std::optional<std::size_t> row;
  for (std::size_t r = 0; r < kDeviceRowCount; ++r)
    if (named->plugin == std::string(kPluginIdPrefix) + std::string(DEVICE_ROWS[r].id)) row = r;
  if (!row) return 0;
  auto parsed = parse_saved_for(bytes, named->plugin);
  const Saved* saved = std::get_if<Saved>(&parsed);
  fuzz::check(saved != nullptr, "a state for its own plug-in was refused");

  const Saved again_parsed = std::get<Saved>(parse_saved(write_saved_json(*saved)));
  fuzz::check(again_parsed.params == saved->params && again_parsed.state == saved->state &&
                  again_parsed.plugin == saved->plugin,
              "the state does not write back to itself");

  // As the state load does: the values the state names, else the defaults, through the one rule.
  const DeviceParamList list = build_param_list(*row);
  ParamMap values;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    auto it = saved->params.find(list.records[i].name);
    const double v = it == saved->params.end() ? list.records[i].default_value
                                               : sanitize_param_value(list, i, it->second);
    fuzz::check(std::isfinite(v), "a value passed the shell's rule without being finite");
    values.insert_or_assign(std::string(list.records[i].name), v);
  }
  const std::optional<std::string_view> state =
      saved->state ? std::optional<std::string_view>(*saved->state) : std::nullopt;
  fuzz::check_plays(DEVICE_ROWS[*row].id, values, state, "the device played a non-finite or absurd sample");
  return 0;
}
