/*
 * Computes where the generic panel's widgets go, without drawing any. Sections are placed from the
 * top down, and the running y carries the end of the enum rows into the toggle row and the well,
 * so the order of the steps matters. Widgets that would cross the edge are left out.
 */
#include "panels/fx/generic_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {
namespace {

bool is_knob_unit(std::string_view unit) { return unit != "enum" && unit != "bool"; }

}  // namespace

std::vector<const ParamSpec*> knob_param_rows(std::span<const ParamSpec> params) {
  std::vector<const ParamSpec*> out;
  for (const ParamSpec& p : params) {
    if (is_knob_unit(p.unit)) out.push_back(&p);
  }
  return out;
}

std::string upper_name(std::string_view name) {
  std::string out(name);
  // toupper is undefined for negative values, which a plain char can hold, hence the unsigned
  // cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string knob_caption(std::string_view name) {
  // Suffixes go before underscores turn into spaces, as they match with their underscore:
  // `pre_delay_ms` becomes "PRE DELAY".
  for (std::string_view suffix : {"_ms", "_db", "_hz", "_s"}) {
    while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  }
  std::string out = upper_name(name);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

GenericLayout generic_layout(std::span<const ParamSpec> params, const Rect& inner) {
  GenericLayout out;
  const float w = inner.width();
  const float k = w > 700.0f ? 46.0f : 32.0f;
  out.knob_size = k;
  const auto knobs = knob_param_rows(params);
  const float n = static_cast<float>(knobs.size());
  out.column = std::min(w / std::max(n, 1.0f), 70.0f + k);
  // More knob rows than fit side by side (the EQ's bands before it has a panel of its own): the
  // first ones that fit, a column never narrower than a knob and its gap.
  std::size_t shown = knobs.size();
  if (out.column < k + 8.0f) {
    out.column = k + 8.0f;
    // With 400 points and 14 knobs, 28.6 per column is under the minimum of 40, so ten knobs show.
    // The count cannot exceed the number of rows, and a negative width gives zero.
    shown = static_cast<std::size_t>(std::max(0.0f, std::floor(w / out.column)));
  }
  for (std::size_t i = 0; i < shown; ++i) {
    out.knob_centres.push_back({inner.min.x + (static_cast<float>(i) + 0.5f) * out.column, inner.min.y + 42.0f + k / 2.0f});
  }

  float y = inner.min.y + 42.0f + k + 44.0f;
  for (const ParamSpec& p : params) {
    if (p.unit != "enum") continue;
    if (y + 22.0f > inner.max.y) break;
    auto labels = enum_option_labels(p.help, p.min, p.max);
    GenericEnumRow row{&p, y, labels.value_or(std::vector<std::string>{}), labels.has_value(), {}};
    // Segments take 86 points each until the picker ends 2 points inside the right edge; a numeric
    // field is 70 wide.
    const float right = row.segments ? inner.min.x + 78.0f + std::min(w - 80.0f, 86.0f * static_cast<float>(row.labels.size()))
                                     : inner.min.x + 148.0f;
    row.control = {{inner.min.x + 78.0f, y}, {right, y + 22.0f}};
    out.enums.push_back(std::move(row));
    y += 28.0f;
  }
  out.rows_end = y;

  // If an enum row did not fit, y still stands at that row, so the toggles are dropped as well.
  if (y + 22.0f <= inner.max.y) {
    float x = inner.min.x + 78.0f;
    for (const ParamSpec& p : params) {
      if (p.unit != "bool") continue;
      if (x + 90.0f > inner.max.x) break;
      out.toggles.push_back({&p, {{x, y}, {x + 90.0f, y + 22.0f}}});
      x += 96.0f;
    }
  }

  // The 34 points are reserved even when there are no toggles.
  const float top = y + 34.0f;
  if (inner.max.y - top > 70.0f) out.well = Rect{{inner.min.x, top}, inner.max};
  return out;
}

}  // namespace hm
