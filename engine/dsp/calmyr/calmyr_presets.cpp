#include "engine/dsp/calmyr/calmyr_presets.h"

#include <cmath>
#include <vector>

#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"

namespace hm {

std::span<const std::string> calmyr_factory_preset_names() {
  // The factory preset text is not compiled in yet, so no name is a factory name.
  static const std::vector<std::string> names;
  return names;
}

std::string canonical_preset_name(std::string_view name) {
  std::string_view t = trim_unicode(name);
  if (equals_ignoring_ascii_case(t, "calmyr organ")) return "Hearth Organ";
  if (equals_ignoring_ascii_case(t, "clavinet bite")) return "Clav Bite";
  return std::string(name);
}

ParamMap non_default_params(std::span<const ParamSpec> rows, const ParamMap& values) {
  ParamMap out;
  for (const auto& row : rows) {
    auto it = values.find(row.name);
    if (it != values.end() && std::fabs(it->second - row.default_value) > 1e-9) out.insert(*it);
  }
  return out;
}

std::optional<std::string> CalmyrState::to_json() const {
  if (!preset) return std::nullopt;
  return write_json(Json{{"preset", *preset}});
}

}  // namespace hm
