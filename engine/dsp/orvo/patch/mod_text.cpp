/*
 * Turns modulation depths and destination names into short display text. Depths are rounded by
 * size and get a sign and a unit, both chosen with the destination's row in OrvoParamTable; names
 * lose their group part to become captions. The macro text pulls captions one at a time from a
 * cursor over the map's rows and stops once it has two different ones.
 */
#include "engine/dsp/orvo/patch/mod_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

void strip_endings(std::string& t, std::string_view ending) {
  while (t.ends_with(ending)) t.resize(t.size() - ending.size());
}

}  // namespace

double orvo_round_display(double v) {
  const double a = std::fabs(v);
  // The scale is picked before rounding: 12.34 becomes 123.4, 123 and then 12.3, while 9.996 still
  // uses 100 and gives 10.
  const double f = a >= 100.0 ? 1.0 : a >= 10.0 ? 10.0 : a >= 1.0 ? 100.0 : 1000.0;
  return round_half_away(v * f) / f;
}

std::string orvo_format_mod_amount(std::size_t row, double amount) {
  const ParamSpec& spec = OrvoParamTable[row];
  const std::string sign = amount >= 0.0 ? "+" : "-";
  const double m = std::fabs(amount);
  const double span = spec.max - spec.min;
  // An amount of 1 spans the whole range in octaves: with 20 to 20480 Hz that is log2(1024) = 10,
  // so 0.5 reads as 5. A minimum of zero would have no such ratio.
  if (spec.unit == "Hz" && spec.min > 0.0)
    return sign + format_plain(orvo_round_display(m * std::log2(spec.max / spec.min))) + " oct";
  // Time knobs are cubic, so a share of the range says more than a time would.
  if (spec.unit == "ms") return sign + format_plain(m * 100.0) + "% of range";
  std::string text = sign + format_plain(orvo_round_display(m * span));
  if (spec.unit == "dB") return text + " dB";
  if (spec.unit == "st") return text + " st";
  if (spec.unit == "cents") return text + " ct";
  return text;
}

std::string orvo_tidy_param_text(std::string_view text) {
  std::string t(text);
  strip_endings(t, "_ms");
  strip_endings(t, "_db");
  strip_endings(t, "_hz");
  for (char& c : t)
    if (c == '_') c = ' ';
  return t;
}

std::string orvo_target_label(std::string_view name) {
  if (name.starts_with("fx_")) name.remove_prefix(3);
  const auto cut = name.find('_');
  if (cut == std::string_view::npos) return std::string(name);
  const std::string_view head = name.substr(0, cut);
  const std::string t = orvo_tidy_param_text(name.substr(cut + 1));
  // These parts say little alone, so the group stands in: "fx_delay_mix" gives "delay".
  if (t == "mix" || t == "level" || t.empty()) return std::string(head);
  if (t == "pos") return "wave";
  if (t == "res") return "resonance";
  if (t == "warp amt") return "warp";
  return t;
}

std::optional<std::string> orvo_macro_target_next(MacroTargetCursor& cursor) {
  constexpr std::size_t kFirstMacroSource = 15;
  while (cursor.pos < cursor.rows.size()) {
    // Moves on before the test, so the next call resumes behind the row returned here.
    const ModRow& row = cursor.rows[cursor.pos++];
    if (row.src == kFirstMacroSource + cursor.macro) return orvo_target_label(OrvoParamTable[row.dst].name);
  }
  return std::nullopt;
}

std::string orvo_macro_targets_text(const ParamMap& map, std::size_t macro) {
  // Held in a named vector because the cursor only views the rows.
  const std::vector<ModRow> rows = orvo_mod_rows(map, 0, kOrvoModSlots);
  MacroTargetCursor cursor{rows, 0, macro};
  std::vector<std::string> captions;
  while (captions.size() < 2) {
    auto caption = orvo_macro_target_next(cursor);
    if (!caption) break;
    if (std::find(captions.begin(), captions.end(), *caption) == captions.end()) captions.push_back(std::move(*caption));
  }
  std::string text;
  for (const std::string& c : captions) text += (text.empty() ? "" : " + ") + c;
  return text;
}

}  // namespace hm
